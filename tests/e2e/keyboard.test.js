// The keys of the tree pattern and of the dialogs in a real browser: the arrows, Home and End
// move the focus among the shown items without a post, and Escape presses a page's Cancel
// wherever the focus is, on a button or a tree item as in a text box. Each test works on a demo
// server and a session of its own.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const h = require('./harness');

const shared = h.useBrowser();

// The id of the focused element, and how many items of `tree` are its tab stop.
function focus(page, tree) {
  return page.evaluate((id) => ({
    on: document.activeElement?.id,
    stops: document.querySelectorAll(`#${id} [role=treeitem][tabindex="0"]`).length,
  }), tree);
}

test('arrows, Home and End move the focus among the shown items of a tree and post nothing', async (t) => {
  const { url, page } = await h.startTest(t, shared.browser);
  await h.openSamples(page, url);
  await h.clickAndWait(page, '#btControls');
  // Ann unfolded (Read, Write), Bob & Co folded over <Admin>, Cy.
  await h.toggleTreeItem(page.locator('#tvUsers-0'));
  await h.postsDone(page);
  let posts = 0;
  page.on('request', (r) => {
    if (r.method() === 'POST') posts += 1;
  });
  // One key after another from the tree's tab stop, its first item, as a user goes.
  const steps = [
    { key: 'ArrowDown', to: 'tvUsers-1' },  // into Ann's children
    { key: 'ArrowDown', to: 'tvUsers-2' },
    { key: 'ArrowDown', to: 'tvUsers-3' },  // out of them
    { key: 'ArrowDown', to: 'tvUsers-5' },  // over a folded item's child
    { key: 'ArrowDown', to: 'tvUsers-5' },  // the last stays
    { key: 'ArrowUp', to: 'tvUsers-3' },
    { key: 'ArrowUp', to: 'tvUsers-2' },
    { key: 'Home', to: 'tvUsers-0' },
    { key: 'ArrowUp', to: 'tvUsers-0' },  // the first stays
    { key: 'End', to: 'tvUsers-5' },
    { key: 'ArrowUp', to: 'tvUsers-3' },
    { key: 'End', to: 'tvUsers-5' },
    { key: 'Home', to: 'tvUsers-0' },
  ];
  await page.focus('#tvUsers [role=treeitem][tabindex="0"]');
  assert.deepEqual(await focus(page, 'tvUsers'), { on: 'tvUsers-0', stops: 1 });
  for (const [i, step] of steps.entries()) {
    await page.keyboard.press(step.key);
    assert.deepEqual(await focus(page, 'tvUsers'), { on: step.to, stops: 1 }, `step ${i + 1}: ${step.key}`);
  }
  assert.equal(posts, 0);
  assert.equal(await page.textContent('#lbClicked'), 'Nothing clicked yet.');
});

// Every row of the security tables, to show that a cancelled page wrote nothing.
function allRows(dbFile) {
  return ['Users', 'UserPermissions', 'Permissions', 'Groups', 'GroupPermissions', 'GroupMembership']
    .map((table) => h.queryDatabase(dbFile, `SELECT * FROM "${table}" ORDER BY 1`));
}

test('Escape cancels a page with the focus on a button or a tree item', async (t) => {
  const { server, page } = await h.startTest(t, shared.browser, { user: 'admin' });
  const before = allRows(server.dbFile);
  const cases = [
    { open: ['#btChangePassword'], title: 'Change Password', focus: '#btOK', back: 'Demo application' },
    { open: ['#btChangePassword'], title: 'Change Password', focus: '#btCancel', back: 'Demo application' },
    { open: ['#btPolicies'], title: 'Form Policy', focus: '#tvPolicies [role=treeitem]', back: 'Demo application' },
    { open: ['#btPolicies'], title: 'Form Policy', focus: '#btOK', back: 'Demo application' },
    { open: ['#btSecurity', '#btAddUser'], title: 'Edit User', focus: '#cbOK', back: 'Security Settings',
      close: '#btClose' },
    { open: ['#btSecurity', '#IWTabControl1Page1-tab', '#btAddGroup'], title: 'Edit Group', focus: '#cbOK',
      back: 'Security Settings', close: '#btCloseGroup' },
  ];
  for (const c of cases) {
    const label = `${c.title}, focus on ${c.focus}`;
    for (const opener of c.open) {
      if (opener.endsWith('-tab')) await page.click(opener);
      else await h.clickAndWait(page, opener);
    }
    assert.equal(await page.title(), c.title, label);
    await page.locator(c.focus).first().focus();
    assert.equal(await page.evaluate((s) => document.activeElement.matches(s), c.focus), true, label);
    await h.answerOf(page, () => page.keyboard.press('Escape'));
    assert.equal(await page.title(), c.back, label);
    if (c.close) await h.clickAndWait(page, c.close);
  }
  assert.deepEqual(allRows(server.dbFile), before);
});
