// Every button that asks before it destroys: the browser shows its question, and when the user
// declines nothing is posted and nothing changes, on the page or in the tables. Each test works
// on a demo server and a session of its own.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const h = require('./harness');

const shared = h.useBrowser();

// Every row of the six security tables, to show that nothing changed.
function allRows(dbFile) {
  return ['Users', 'UserPermissions', 'Permissions', 'Groups', 'GroupPermissions',
    'GroupMembership'].map((table) => h.queryDatabase(dbFile, `SELECT * FROM "${table}" ORDER BY 1`));
}

// Selects the case's item, clicks its button, declines the question; returns what was asked and
// how many posts the click made.
async function decline(page, { tree, key, parent, button }) {
  await h.selectTreeItem(page, tree, key, parent);
  let posts = 0;
  const count = (r) => { if (r.method() === 'POST') posts += 1; };
  page.on('request', count);
  const asked = new Promise((resolve) => {
    page.once('dialog', async (d) => { resolve(d.message()); await d.dismiss(); });
  });
  await page.click(`#${button}`);
  const question = await Promise.race([asked, page.waitForTimeout(3000).then(() => 'no question')]);
  await h.postsDone(page);  // a stray post would be under way or queued
  page.off('request', count);
  assert.equal(await h.treeItem(page, tree, key, parent).count(), 1, `${key} still listed`);
  return { question, posts };
}

const sure = (what) => `Are you sure you want to ${what}?`;

test('declined, no button of the administration page posts or changes anything', async (t) => {
  const { server, page } = await h.startTest(t, shared.browser, { user: 'admin' });
  await h.clickAndWait(page, '#btSecurity');
  await page.waitForSelector('#tvUsers');
  const before = allRows(server.dbFile);
  const cases = [
    { tab: 0, tree: 'tvUsers', key: 'Edit orders', parent: 'ben', button: 'btRemovePermission',
      question: sure('remove the selected Permission') },
    { tab: 0, tree: 'tvUsers', key: 'ann', button: 'btRemove',
      question: sure('remove the selected User') },
    { tab: 1, tree: 'tvGroups', key: 'View orders', parent: 'Support', button: 'btRemovePermGroup',
      question: sure('remove the selected Permission') },
    { tab: 1, tree: 'tvGroups', key: 'Support', button: 'btRemoveGroup',
      question: sure('remove the selected Group') },
    { tab: 2, tree: 'tvGroupMembers', key: 'ann', parent: 'Sales', button: 'btRemovePermMembers',
      question: sure('remove the selected User') },
    { tab: 2, tree: 'tvUserMembers', key: 'ben', button: 'btRemoveMembers',
      question: sure('remove the selected User') },
  ];
  for (const c of cases) {
    await page.click(`#tabPermissions [data-iw-tab="${c.tab}"]`);
    const { question, posts } = await decline(page, c);
    assert.equal(question, c.question, c.button);
    assert.equal(posts, 0, c.button);
  }
  assert.deepEqual(allRows(server.dbFile), before);
});

test('declined, neither delete button of the policy designer posts or changes anything', async (t) => {
  const { server, page } = await h.startTest(t, shared.browser, { user: 'admin' });
  await h.clickAndWait(page, '#btPolicies');
  await page.waitForSelector('#tvPolicies');
  const before = allRows(server.dbFile);
  const cases = [
    { tree: 'tvPolicies', key: 'Edit orders', button: 'btDelPolicy',
      question: sure('delete the selected Policy') },
    { tree: 'tvPolicies', key: 'btSaveOrder', parent: 'Edit orders', button: 'btDelComp',
      question: sure('delete the selected Component') },
  ];
  for (const c of cases) {
    const { question, posts } = await decline(page, c);
    assert.equal(question, c.question, c.button);
    assert.equal(posts, 0, c.button);
  }
  // And the policy still has its components once saved.
  await h.clickAndWait(page, '#btOK');
  await page.waitForSelector('#btSignOut');
  assert.deepEqual(allRows(server.dbFile), before);
});
