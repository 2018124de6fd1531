// The page's side of the web layer: posts one event at a time and shows the server's answer.
(function () {
  'use strict';

  const queue = [];
  let busy = false;
  // Tree items the user unfolded (element ids, stable on the server), kept across answers.
  const unfolded = new Set();

  function page() {
    return document.getElementById('IW_Page');
  }

  function eventBody(p, sender, eventName, param) {
    const body = new URLSearchParams();
    body.set('IW_Form', p.dataset.iwForm);
    body.set('IW_Seq', p.dataset.iwSeq);
    body.set('IW_Token', p.dataset.iwToken);
    body.set('IW_Sender', sender);
    body.set('IW_Event', eventName);
    if (param !== undefined) body.set('IW_Param', param);
    // The server refuses values for inputs the user could not change.
    for (const input of p.querySelectorAll('[data-iw-input]')) {
      if (input.disabled || input.readOnly || input.closest('[data-iw-hidden]')) continue;
      // An unticked box would be left out, so every box posts its state.
      const value = input.type === 'checkbox' ? (input.checked ? 'on' : 'off') : input.value;
      body.set(input.name, value);
    }
    for (const group of p.querySelectorAll('[data-iw-radio-group]')) {
      if (group.hasAttribute('disabled') || group.closest('[data-iw-hidden]')) continue;
      if (group.querySelector('input:disabled')) continue;
      const marked = group.querySelector('input:checked');
      body.set(group.id, marked ? marked.value : '-1');
    }
    // The tab each tab control shows, so a full render shows it again.
    const tabs = [];
    for (const control of p.querySelectorAll('[data-iw-tabs]')) {
      if (control.hasAttribute('disabled') || !control.checkVisibility()) continue;
      tabs.push(control.id + ':' + control.dataset.iwActive);
    }
    if (tabs.length > 0) body.set('IW_Tabs', tabs.join(','));
    return body;
  }

  function showError(text) {
    const p = page();
    let box = document.getElementById('IW_Error');
    if (!box) {
      box = document.createElement('div');
      box.id = 'IW_Error';
      box.className = 'iw-error';
      box.setAttribute('role', 'alert');
      p.insertBefore(box, p.firstChild);
    }
    box.textContent = text;
  }

  function apply(answer) {
    const form = page().dataset.iwForm;
    document.title = answer.title;
    page().outerHTML = answer.page;
    if (page().dataset.iwForm !== form) unfolded.clear();
    for (const id of unfolded) {
      const item = document.getElementById(id);
      if (item) setFolded(item, false);
    }
  }

  function setFolded(item, folded) {
    item.classList.toggle('iw-folded', folded);
    const image = item.querySelector(':scope > .iw-tree-label > img[data-iw-folded]');
    if (image) image.src = folded ? image.dataset.iwFolded : image.dataset.iwUnfolded;
  }

  function toggleItem(item) {
    const fold = !item.classList.contains('iw-folded');
    setFolded(item, fold);
    if (fold) unfolded.delete(item.id);
    else unfolded.add(item.id);
  }

  function showTab(control, index) {
    control.dataset.iwActive = index;
    for (const tab of control.querySelectorAll(':scope > .iw-tab-bar > [data-iw-tab]')) {
      const active = tab.dataset.iwTab === index;
      tab.classList.toggle('iw-tab-active', active);
      tab.setAttribute('style', active ? control.dataset.iwActiveStyle : control.dataset.iwInactiveStyle);
    }
    for (const tabPage of control.querySelectorAll(':scope > .iw-tab-body > [data-iw-page]')) {
      tabPage.style.display = tabPage.dataset.iwPage === index ? '' : 'none';
    }
  }

  async function pump() {
    if (busy || queue.length === 0) return;
    busy = true;
    const { sender, eventName, param } = queue.shift();
    const p = page();
    const lock = p.hasAttribute('data-iw-lock-on-submit');
    if (lock) document.body.classList.add('iw-busy');
    try {
      const answer = await fetch(location.pathname, {
        method: 'POST',
        credentials: 'same-origin',
        headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
        body: eventBody(p, sender, eventName, param),
      });
      // A stale page or an expired session: start again from what the server has now.
      if (answer.status === 409) {
        location.reload();
        return;
      }
      if (!answer.ok) showError((await answer.text()).trim() || answer.statusText);
      else apply(await answer.json());
    } catch (e) {
      showError(String(e));
    } finally {
      document.body.classList.remove('iw-busy');
      busy = false;
      pump();
    }
  }

  function post(sender, eventName, param) {
    queue.push({ sender, eventName, param });
    pump();
  }

  document.addEventListener('click', (e) => {
    // Browsers ignore readonly on check boxes; the server would refuse the state anyway.
    if (e.target.matches('input[type=checkbox][readonly]')) {
      e.preventDefault();
      return;
    }
    if (treeClick(e.target) || tabClick(e.target) || radioClick(e.target)) return;
    const control = e.target.closest('[data-iw-click]');
    if (!control || control.disabled) return;
    const script = control.getAttribute('data-iw-onclick');
    // A click script (a confirm) decides first; false keeps the click in the browser.
    if (script && new Function(script).call(control) === false) return;
    post(control.id, 'OnClick');
  });

  // Folding stays in the browser; a click on an item's image or caption posts the item's id.
  function treeClick(target) {
    const tree = target.closest('[data-iw-tree]');
    if (!tree) return false;
    const toggle = target.closest('[data-iw-toggle]');
    if (toggle) toggleItem(toggle.parentElement);
    const label = target.closest('[data-iw-item-click]');
    if (label && !tree.hasAttribute('disabled')) {
      post(tree.id, 'OnTreeItemClick', label.parentElement.dataset.iwItem);
    }
    return true;
  }

  // Switching tabs asks nothing of the server.
  function tabClick(target) {
    const tab = target.closest('[data-iw-tab]');
    if (!tab) return false;
    if (!tab.disabled) showTab(tab.closest('[data-iw-tabs]'), tab.dataset.iwTab);
    return true;
  }

  function radioClick(target) {
    if (!target.matches('input[data-iw-radio]')) return false;
    if (!target.disabled) post(target.closest('[data-iw-radio-group]').id, 'OnClick');
    return true;
  }

  document.addEventListener('DOMContentLoaded', () => {
    document.body.classList.remove('iw-loading');
  });

  window.IW = { post };
})();
