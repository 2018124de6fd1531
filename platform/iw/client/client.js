// The page's side of the web layer: posts one event at a time and shows the server's answer.
(function () {
  'use strict';

  const queue = [];
  let busy = false;

  function page() {
    return document.getElementById('IW_Page');
  }

  function eventBody(p, sender, eventName) {
    const body = new URLSearchParams();
    body.set('IW_Form', p.dataset.iwForm);
    body.set('IW_Seq', p.dataset.iwSeq);
    body.set('IW_Token', p.dataset.iwToken);
    body.set('IW_Sender', sender);
    body.set('IW_Event', eventName);
    // The server refuses values for inputs the user could not change.
    for (const input of p.querySelectorAll('[data-iw-input]')) {
      if (input.disabled || input.readOnly) continue;
      // An unticked box would be left out, so every box posts its state.
      const value = input.type === 'checkbox' ? (input.checked ? 'on' : 'off') : input.value;
      body.set(input.name, value);
    }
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
    page().outerHTML = answer.page;
  }

  async function pump() {
    if (busy || queue.length === 0) return;
    busy = true;
    const { sender, eventName } = queue.shift();
    const p = page();
    const lock = p.hasAttribute('data-iw-lock-on-submit');
    if (lock) document.body.classList.add('iw-busy');
    try {
      const answer = await fetch(location.pathname, {
        method: 'POST',
        credentials: 'same-origin',
        headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
        body: eventBody(p, sender, eventName),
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

  function post(sender, eventName) {
    queue.push({ sender, eventName });
    pump();
  }

  document.addEventListener('click', (e) => {
    // Browsers ignore readonly on check boxes; the server would refuse the state anyway.
    if (e.target.matches('input[type=checkbox][readonly]')) {
      e.preventDefault();
      return;
    }
    const control = e.target.closest('[data-iw-click]');
    if (!control || control.disabled) return;
    const script = control.getAttribute('data-iw-onclick');
    // A click script (a confirm) decides first; false keeps the click in the browser.
    if (script && new Function(script).call(control) === false) return;
    post(control.id, 'OnClick');
  });

  document.addEventListener('DOMContentLoaded', () => {
    document.body.classList.remove('iw-loading');
  });

  window.IW = { post };
})();
