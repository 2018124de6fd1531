// The page's side of the web layer: posts one event at a time and applies the server's answer,
// a whole page or a patch of what changed.
(function () {
  'use strict';

  const queue = [];
  let busy = false;
  // Tree items the user unfolded (element ids, stable on the server), kept across answers.
  const unfolded = new Set();
  // The values the request in flight posted: what the user typed since then is kept.
  let posted = new Map();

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
      posted.set(input.name, value);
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
    document.title = answer.title;
    if (answer.page !== undefined) {
      const form = page().dataset.iwForm;
      page().outerHTML = answer.page;
      if (page().dataset.iwForm !== form) unfolded.clear();
    } else {
      page().dataset.iwSeq = answer.seq;
      try {
        for (const op of answer.patch) applyOperation(op);
      } catch (e) {
        // A page that no longer matches what the server sent it: start again from the server.
        location.reload();
        return;
      }
      clearPostedPasswords();
      if (answer.error) showError(answer.error);
      else document.getElementById('IW_Error')?.remove();
    }
    for (const id of unfolded) {
      const item = document.getElementById(id);
      if (item) setFolded(item, false);
    }
  }

  // A typed password is posted once: the answer empties its box, as a whole page does.
  function clearPostedPasswords() {
    for (const input of page().querySelectorAll('input[type=password][data-iw-input]')) {
      if (input !== document.activeElement && posted.get(input.name) === input.value) input.value = '';
    }
  }

  function parse(html) {
    const template = document.createElement('template');
    template.innerHTML = html;
    return template.content.firstElementChild;
  }

  function slotOf(element) {
    return element.matches('[data-iw-slot]') ? element : element.querySelector(':scope > [data-iw-slot]');
  }

  function applyOperation(op) {
    if (op.remove !== undefined) {
      document.getElementById(op.remove)?.remove();
    } else if (op.insert !== undefined) {
      const into = op.into === '' ? page().querySelector(':scope > .iw-form') : document.getElementById(op.into);
      const before = op.before === null ? null : document.getElementById(op.before);
      slotOf(into).insertBefore(parse(op.insert), before);
    } else if (op.update !== undefined) {
      const fresh = parse(op.update);
      const old = document.getElementById(fresh.id);
      copyAttributes(old, fresh);
      const parts = old.querySelectorAll(':scope > [data-iw-part]');
      fresh.querySelectorAll(':scope > [data-iw-part]').forEach((part, i) => parts[i].replaceWith(part));
    } else if (op.item !== undefined) {
      const fresh = parse(op.item);
      const old = document.getElementById(fresh.id);
      copyAttributes(old, fresh);
      old.querySelector(':scope > .iw-tree-label').replaceWith(fresh.querySelector(':scope > .iw-tree-label'));
    } else {
      replaceControl(parse(op.replace));
    }
  }

  function copyAttributes(old, fresh) {
    for (const name of old.getAttributeNames()) {
      if (!fresh.hasAttribute(name)) old.removeAttribute(name);
    }
    for (const name of fresh.getAttributeNames()) {
      if (old.getAttribute(name) !== fresh.getAttribute(name)) old.setAttribute(name, fresh.getAttribute(name));
    }
  }

  // The input that has focus is never replaced: the user may be typing into it.
  function replaceControl(fresh) {
    const old = document.getElementById(fresh.id);
    const focused = document.activeElement;
    if (old === focused && old.matches('input[data-iw-input]')) {
      copyAttributes(old, fresh);
      return;
    }
    // What the user typed into an input after it was posted wins over the answer.
    if (old.matches('input[type=text][data-iw-input]') && posted.has(old.name) && old.value !== posted.get(old.name)) {
      fresh.value = old.value;
    }
    const refocus = old.contains(focused) ? focusPath(old, focused) : null;
    old.replaceWith(fresh);
    if (refocus) fresh.querySelector(refocus)?.focus();
    else if (old === focused) fresh.focus();
  }

  // A selector for the focused element inside a control (a radio button) in its new element.
  function focusPath(control, focused) {
    if (focused === control || !focused.name) return null;
    return `[name="${CSS.escape(focused.name)}"][value="${CSS.escape(focused.value)}"]`;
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
    const { sender, eventName, param, background } = queue.shift();
    const p = page();
    posted = new Map();
    const lock = !background && p.hasAttribute('data-iw-lock-on-submit');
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
    queue.push({ sender, eventName, param, background: false });
    pump();
  }

  // Values are read when an event is sent, so a key-up still waiting carries the latest text:
  // another one of the same edit adds nothing.
  function postKeyUp(edit) {
    if (queue.some((e) => e.background && e.sender === edit.id)) return;
    queue.push({ sender: edit.id, eventName: 'OnAsyncKeyUp', background: true });
    pump();
  }

  document.addEventListener('keyup', (e) => {
    const edit = e.target;
    if (!edit.matches || !edit.matches('input[data-iw-keyup]') || edit.disabled || edit.readOnly) return;
    postKeyUp(edit);
  });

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
