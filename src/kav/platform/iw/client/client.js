// The page's side of the web layer: posts one event at a time and applies the server's answer,
// a whole page or a patch of what changed.
(function () {
  'use strict';

  const queue = [];
  let busy = false;
  // Folds the server has not been told yet: tree id to a map of item id to { unfolded, dropped },
  // dropped when the page took the item's children away since it last told.
  const folds = new Map();
  // The values the request in flight posted: what the user typed since then is kept.
  let posted = new Map();
  // What an event posts, kept up to date with every answer, so that no event scans the page.
  const inputs = new Set();
  const radioGroups = new Set();
  const tabControls = new Set();
  const trees = new Set();

  function page() {
    return document.getElementById('IW_Page');
  }

  // In document order, `root` first: a tree item's level is taken from its parent's.
  function elementsOf(root, selector) {
    const found = [...root.querySelectorAll(selector)];
    if (root.matches(selector)) found.unshift(root);
    return found;
  }

  function index(root) {
    for (const e of elementsOf(root, '[data-iw-input]')) inputs.add(e);
    for (const e of elementsOf(root, '[data-iw-radio-group]')) radioGroups.add(e);
    for (const e of elementsOf(root, '[data-iw-tabs]')) tabControls.add(e);
    for (const e of elementsOf(root, '[data-iw-tree]')) trees.add(e);
    describeTreeItems(root);
  }

  function unindex(root) {
    for (const e of elementsOf(root, '[data-iw-input]')) inputs.delete(e);
    for (const e of elementsOf(root, '[data-iw-radio-group]')) radioGroups.delete(e);
    for (const e of elementsOf(root, '[data-iw-tabs]')) tabControls.delete(e);
    for (const e of elementsOf(root, '[data-iw-tree]')) trees.delete(e);
  }

  function indexPage() {
    inputs.clear();
    radioGroups.clear();
    tabControls.clear();
    trees.clear();
    if (!page()) return;
    index(page());
    for (const tree of trees) scrollAsTold(tree);
    revealAsTold();
    keepTabStops();
  }

  // A tree (or its rows) that the server scrolled: to a selected item, or where the page was.
  function scrollAsTold(element) {
    const rows = element.matches('[data-iw-tree]') ? element.firstElementChild : element;
    if (!rows?.hasAttribute('data-iw-scroll')) return;
    rows.parentElement.scrollTop = Number(rows.dataset.iwScroll);
    rows.removeAttribute('data-iw-scroll');  // told once
  }

  // A tree item the server selected anew is scrolled into its tree's box, once.
  function revealAsTold() {
    for (const item of page()?.querySelectorAll('[data-iw-reveal]') ?? []) {
      item.removeAttribute('data-iw-reveal');
      const tree = item.closest('[data-iw-tree]');
      const label = item.querySelector(':scope > a');
      if (!tree || !label) continue;
      const top = tree.getBoundingClientRect().top + tree.clientTop;
      const row = label.getBoundingClientRect();
      if (row.top < top) tree.scrollTop -= top - row.top;
      else if (row.bottom > top + tree.clientHeight) tree.scrollTop += row.bottom - top - tree.clientHeight;
    }
  }

  // A windowed tree scrolled past its rows asks for the rows there.
  function followScroll(tree) {
    if (windowCovers(tree)) return;
    postBackground(tree.id, 'OnTreeScroll', () => String(Math.round(tree.scrollTop)));
  }

  // Whether a windowed tree's rows reach a box beyond what it shows, where there are more.
  function windowCovers(tree) {
    const rows = tree.firstElementChild;
    if (!rows?.hasAttribute('data-iw-window') || !rows.firstElementChild) return true;
    const top = rows.firstElementChild.offsetTop;
    const bottom = rows.lastElementChild.offsetTop + rows.lastElementChild.offsetHeight;
    const box = tree.clientHeight;
    const moreAbove = parseFloat(rows.style.paddingTop) > 0;
    const moreBelow = parseFloat(rows.style.paddingBottom) > 0;
    return !(moreAbove && tree.scrollTop < top + box) && !(moreBelow && tree.scrollTop + 2 * box > bottom);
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
    for (const input of inputs) {
      if (input.disabled || input.readOnly || input.closest('[data-iw-hidden]')) continue;
      // An unticked box would be left out, so every box posts its state.
      const value = input.type === 'checkbox' ? (input.checked ? 'on' : 'off') : input.value;
      body.set(input.name, value);
      posted.set(input.name, value);
    }
    for (const group of radioGroups) {
      if (group.hasAttribute('disabled') || group.closest('[data-iw-hidden]')) continue;
      if (group.querySelector('input:disabled')) continue;
      const marked = group.querySelector('input:checked');
      body.set(group.id, marked ? marked.value : '-1');
    }
    // The tab each tab control shows, so a full render shows it again.
    const tabs = [];
    for (const control of tabControls) {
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
      if (page().dataset.iwForm !== form) folds.clear();
      indexPage();
      focusActiveControl();
    } else {
      page().dataset.iwSeq = answer.seq;
      page().dataset.iwToken = answer.token;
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
    revealAsTold();
    keepTabStops();
    // The user may have scrolled on while the rows were on their way.
    for (const tree of trees) followScroll(tree);
    // Folds still to be told stay as the user left them.
    for (const [tree, items] of folds) {
      for (const [id, { unfolded }] of items) {
        const item = document.getElementById(tree + '-' + id);
        if (item) setFolded(item, !unfolded);
      }
    }
  }

  // A typed password is posted once: the answer empties its box, as a whole page does.
  function clearPostedPasswords() {
    for (const input of inputs) {
      if (input.type === 'password' && input !== document.activeElement && posted.get(input.name) === input.value) input.value = '';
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

  // A tree item's children go into its own list, made on the first one.
  function slotOfItem(item) {
    let list = item.querySelector(':scope > ul');
    if (!list) {
      list = item.appendChild(document.createElement('ul'));
      list.setAttribute('role', 'group');
    }
    return list;
  }

  function applyOperation(op) {
    if (op.remove !== undefined) {
      const old = document.getElementById(op.remove);
      if (old) unindex(old);
      old?.remove();
    } else if (op.insert !== undefined) {
      const into = op.into === '' ? page().querySelector(':scope > .iw-form') : document.getElementById(op.into);
      if (!into && foldedAway(op.into)) return;
      const before = op.before === null ? null : document.getElementById(op.before);
      const fresh = parse(op.insert);
      (into.tagName === 'LI' ? slotOfItem(into) : slotOf(into)).insertBefore(fresh, before);
      index(fresh);
    } else if (op.update !== undefined) {
      const fresh = parse(op.update);
      const old = document.getElementById(fresh.id);
      copyAttributes(old, fresh);
      const parts = old.querySelectorAll(':scope > [data-iw-part]');
      fresh.querySelectorAll(':scope > [data-iw-part]').forEach((part, i) => {
        unindex(parts[i]);
        parts[i].replaceWith(part);
        index(part);
      });
    } else if (op.item !== undefined) {
      const fresh = parse(op.item);
      const old = document.getElementById(fresh.id);
      if (!old && foldedAway(fresh.id)) return;
      copyAttributes(old, fresh);
      old.querySelector(':scope > a').replaceWith(fresh.querySelector(':scope > a'));
      // The server's attributes replaced the tree pattern's, which this page adds itself.
      describeTreeItems(old);
      describeItem(old);
    } else {
      const fresh = parse(op.replace);
      replaceControl(fresh);
      scrollAsTold(fresh);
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
    unindex(old);
    old.replaceWith(fresh);
    index(fresh);
    if (refocus) fresh.querySelector(refocus)?.focus();
    else if (old === focused) fresh.focus();
  }

  // A selector for the focused element inside a control (a radio button) in its new element.
  function focusPath(control, focused) {
    if (focused === control) return null;
    if (focused.matches('[role=treeitem], [role=tab]')) return '#' + CSS.escape(focused.id);
    if (!focused.name) return null;
    return `[name="${CSS.escape(focused.name)}"][value="${CSS.escape(focused.value)}"]`;
  }

  // A folded item's children go, so the page stays what the server would write now.
  function setFolded(item, folded) {
    item.classList.toggle('iw-f', folded);
    item.classList.toggle('iw-u', !folded);
    describeItem(item);
    const children = item.querySelector(':scope > ul');
    if (folded && children) {
      unindex(children);
      children.remove();
    }
  }

  // The item folds at once; the server hears of it with the tree's next fold event.
  function toggleItem(tree, item) {
    const unfolded = item.classList.contains('iw-f');
    const dropped = !unfolded && item.querySelector(':scope > ul') !== null;
    setFolded(item, !unfolded);
    if (!folds.has(tree.id)) folds.set(tree.id, new Map());
    const key = item.id.slice(tree.id.length + 1);
    const untold = folds.get(tree.id).get(key);
    folds.get(tree.id).set(key, { unfolded, dropped: dropped || (untold?.dropped ?? false) });
    postBackground(tree.id, 'OnTreeFold', () => takeFolds(tree.id));
  }

  // An answer sent before the user folded an item still speaks of the children the page took
  // away; the fold, not told yet, will tell the server they are gone.
  function foldedAway(id) {
    for (const [tree, items] of folds) {
      if (id.startsWith(tree + '-') && items.size > 0) return true;
    }
    return false;
  }

  // "id:1,id:0" for the items of a tree that still fold on the page; undefined: none. An item
  // folded and unfolded again lost its children on the page: told as both, they come back.
  function takeFolds(treeId) {
    const items = folds.get(treeId);
    folds.delete(treeId);
    const told = [];
    for (const [id, { unfolded, dropped }] of items || []) {
      const item = document.getElementById(treeId + '-' + id);
      if (!item || !(item.classList.contains('iw-f') || item.classList.contains('iw-u'))) continue;
      if (unfolded && dropped) told.push(id + ':0');
      told.push(id + (unfolded ? ':1' : ':0'));
    }
    return told.length > 0 ? told.join(',') : undefined;
  }

  function showTab(control, index) {
    control.dataset.iwActive = index;
    for (const tab of control.querySelectorAll(':scope > .iw-tab-bar > [data-iw-tab]')) {
      const active = tab.dataset.iwTab === index;
      tab.classList.toggle('iw-tab-active', active);
      tab.setAttribute('aria-selected', String(active));
      tab.tabIndex = active ? 0 : -1;
      tab.setAttribute('style', active ? control.dataset.iwActiveStyle : control.dataset.iwInactiveStyle);
    }
    for (const tabPage of control.querySelectorAll(':scope > .iw-tab-body > [data-iw-page]')) {
      tabPage.style.display = tabPage.dataset.iwPage === index ? '' : 'none';
    }
  }

  async function pump() {
    if (busy || queue.length === 0) return;
    busy = true;
    const { sender, eventName, param: paramOrTake, background } = queue.shift();
    const p = page();
    const param = typeof paramOrTake === 'function' ? paramOrTake() : paramOrTake;
    // A background event whose news the page no longer needs is not sent.
    if (background && (!document.getElementById(sender) || (typeof paramOrTake === 'function' && param === undefined))) {
      busy = false;
      pump();
      return;
    }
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

  // Values, folds and tabs are read when an event is sent, so a background event still waiting
  // carries the latest: another one of the same control adds nothing.
  function postBackground(sender, eventName, param) {
    if (queue.some((e) => e.background && e.sender === sender && e.eventName === eventName)) return;
    queue.push({ sender, eventName, param, background: true });
    pump();
  }

  // Scroll events do not bubble: one listener catches them on the way down.
  document.addEventListener('scroll', (e) => {
    if (trees.has(e.target)) followScroll(e.target);
  }, true);

  document.addEventListener('keyup', (e) => {
    const edit = e.target;
    if (!edit.matches || !edit.matches('input[data-iw-keyup]') || edit.disabled || edit.readOnly) return;
    postBackground(edit.id, 'OnAsyncKeyUp');
  });

  document.addEventListener('click', (e) => {
    // Browsers ignore readonly on check boxes; the server would refuse the state anyway.
    if (e.target.matches('input[type=checkbox][readonly]')) {
      e.preventDefault();
      return;
    }
    if (treeClick(e) || tabClick(e.target) || radioClick(e.target)) return;
    const control = e.target.closest('[data-iw-click]');
    if (!control || control.disabled) return;
    const question = control.getAttribute('data-iw-confirm');
    // A confirm decides first; Cancel keeps the click in the browser.
    if (question !== null && !window.confirm(question)) return;
    post(control.id, 'OnClick');
  });

  // A click on an item's fold marker (its left padding) folds it; one on its image or caption
  // posts the item's id.
  function treeClick(e) {
    const tree = e.target.closest('[data-iw-tree]');
    if (!tree) return false;
    if (tree.hasAttribute('disabled')) return true;
    const item = e.target.closest('li');
    if (!item || !tree.contains(item)) return true;
    if (e.target === item && e.offsetX < 15 && item.matches('.iw-f, .iw-u')) toggleItem(tree, item);
    else if (e.target.closest('li > a')?.parentElement === item) post(tree.id, 'OnTreeItemClick', item.id.slice(tree.id.length + 1));
    return true;
  }

  // A page shown before switches in the browser; the first time, its controls come from the
  // server.
  function tabClick(target) {
    const tab = target.closest('[data-iw-tab]');
    if (!tab) return false;
    if (tab.disabled) return true;
    const control = tab.closest('[data-iw-tabs]');
    showTab(control, tab.dataset.iwTab);
    const shown = control.querySelector(`:scope > .iw-tab-body > [data-iw-page="${tab.dataset.iwTab}"]`);
    if (shown?.hasAttribute('data-iw-unwritten')) postBackground(control.id, 'OnShowPage');
    return true;
  }

  function radioClick(target) {
    if (!target.matches('input[data-iw-radio]')) return false;
    if (!target.disabled) post(target.closest('[data-iw-radio-group]').id, 'OnClick');
    return true;
  }

  // The tree pattern's attributes, which the server leaves to the markup: roles, levels and fold
  // states of the items in or at `root`.
  function describeTreeItems(root) {
    if (!root.closest('[data-iw-tree]') && !root.querySelector('[data-iw-tree]')) return;
    for (const item of elementsOf(root, '[data-iw-tree] li')) describeItem(item);
  }

  function describeItem(item) {
    const parent = item.parentElement.closest('li');
    item.setAttribute('role', 'treeitem');
    item.setAttribute('aria-level', parent ? Number(parent.getAttribute('aria-level')) + 1 : 1);
    if (item.matches('.iw-f, .iw-u')) item.setAttribute('aria-expanded', String(item.matches('.iw-u')));
    else item.removeAttribute('aria-expanded');
    if (!item.hasAttribute('tabindex')) item.tabIndex = -1;
    const children = item.querySelector(':scope > ul');
    if (children) children.setAttribute('role', 'group');
  }

  // Keyboard use of trees: one tab stop per tree, which the focused item keeps, else the selected
  // one, else the first.
  function keepTabStops() {
    for (const tree of trees) {
      const items = tree.querySelectorAll('[role=treeitem]');
      const focused = tree.contains(document.activeElement) ? document.activeElement.closest('[role=treeitem]') : null;
      const stop = focused || tree.querySelector('[role=treeitem][aria-selected=true]') || items[0];
      for (const item of items) item.tabIndex = item === stop ? 0 : -1;
    }
  }

  function focusItem(from, to) {
    if (!to) return;
    from.tabIndex = -1;
    to.tabIndex = 0;
    to.focus();
  }

  // The tree pattern's keys: arrows move, Right and Left unfold and fold (the children of an item
  // never unfolded come from the server), Enter and Space are the item's click.
  function treeKey(e) {
    const item = e.target.closest?.('[role=treeitem]');
    const tree = item?.closest('[data-iw-tree]');
    if (!tree || e.target !== item || e.altKey || e.ctrlKey || e.metaKey) return false;
    const items = [...tree.querySelectorAll('[role=treeitem]')];
    const at = items.indexOf(item);
    const folds = item.matches('.iw-f, .iw-u');
    const unfolded = item.matches('.iw-u');
    switch (e.key) {
      case 'ArrowDown': focusItem(item, items[at + 1]); break;
      case 'ArrowUp': focusItem(item, items[at - 1]); break;
      case 'Home': focusItem(item, items[0]); break;
      case 'End': focusItem(item, items[items.length - 1]); break;
      case 'ArrowRight':
        if (folds && !unfolded) toggleItem(tree, item);
        else if (unfolded) focusItem(item, item.querySelector(':scope > ul > [role=treeitem]'));
        break;
      case 'ArrowLeft':
        if (unfolded) toggleItem(tree, item);
        else focusItem(item, item.parentElement.closest('[role=treeitem]'));
        break;
      case 'Enter':
      case ' ':
        if (!tree.hasAttribute('disabled')) post(tree.id, 'OnTreeItemClick', item.id.slice(tree.id.length + 1));
        break;
      default: return false;
    }
    e.preventDefault();
    return true;
  }

  // The tab list's keys: arrows and Home/End show the tab they reach and focus it.
  function tabKey(e) {
    const tab = e.target.closest?.('[role=tab]');
    if (!tab || e.altKey || e.ctrlKey || e.metaKey) return false;
    const tabs = [...tab.parentElement.querySelectorAll(':scope > [role=tab]:not([disabled])')];
    const at = tabs.indexOf(tab);
    const to = { ArrowRight: at + 1, ArrowLeft: at - 1, Home: 0, End: tabs.length - 1 }[e.key];
    if (to === undefined) return false;
    e.preventDefault();
    const next = tabs[(to + tabs.length) % tabs.length];
    tabClick(next);
    next.focus();
    return true;
  }

  // Enter in an edit presses the page's default button, Escape anywhere its cancel button.
  function dialogKey(e) {
    if (e.altKey || e.ctrlKey || e.metaKey || e.isComposing) return false;
    let button;
    if (e.key === 'Enter' && e.target.matches?.('input[type=text], input[type=password]')) button = usableButton('[data-iw-default]');
    else if (e.key === 'Escape') button = usableButton('[data-iw-cancel]');
    if (!button) return false;
    e.preventDefault();
    button.click();
    return true;
  }

  function usableButton(selector) {
    return [...page().querySelectorAll('button' + selector)].find((b) => !b.disabled && b.checkVisibility());
  }

  // A page shown whole starts in the control its form names.
  function focusActiveControl() {
    const name = page()?.dataset.iwFocus;
    const control = name && document.getElementById(name);
    if (!control) return;
    const target = control.matches('input, button, [tabindex]') ? control : control.querySelector('input, button, [tabindex="0"]');
    target?.focus();
  }

  document.addEventListener('keydown', (e) => {
    treeKey(e) || tabKey(e) || dialogKey(e);
  });

  document.addEventListener('DOMContentLoaded', () => {
    indexPage();
    document.body.classList.remove('iw-loading');
    focusActiveControl();
  });

  window.IW = { post };
})();
