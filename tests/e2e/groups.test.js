// The Groups and Membership tabs in a real browser, and two administrators at once: each sees the
// other's committed changes at the next rebuild of the page, and neither's write is lost. Each
// test works on a demo server and sessions of its own.
'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const { test } = require('node:test');
const h = require('./harness');

const shared = h.useBrowser();
let server;

// The administrator on the security page, in a session of its own on `url`.
async function adminSession(t, url) {
  const page = await h.newSession(t, shared.browser, url, 'admin');
  await h.clickAndWait(page, '#btSecurity');
  await page.waitForSelector('#tvUsers');
  return page;
}

// A server of the test's own and one administrator's security page on it.
async function openSecurity(t) {
  const started = await h.startTest(t, shared.browser, { user: 'admin' });
  server = started.server;
  await started.page.click('#btSecurity');
  await started.page.waitForSelector('#tvUsers');
  return started;
}

async function showTab(page, index) {
  await page.click(`#tabPermissions [data-iw-tab="${index}"]`);
}

const rows = (sql) => h.queryDatabase(server.dbFile, sql);

test('granting and revoking a group permission, removing a group after its confirm', async (t) => {
  const { page: p } = await openSecurity(t);
  await showTab(p, 1);
  await h.selectTreeItem(p, 'tvGroups', 'Support');
  await h.selectTreeItem(p, 'tvPermGroups', 'Approve orders');
  await p.click('#btAddPermGroup');
  await h.unfoldTreeItem(p, 'tvGroups', 'Support');
  await h.treeItem(p, 'tvGroups', 'Approve orders', 'Support').waitFor({ state: 'attached' });
  assert.deepEqual(rows(`SELECT Permission FROM GroupPermissions WHERE GroupName = 'Support' ORDER BY Permission`),
    ['Approve orders', 'View orders']);

  await h.selectTreeItem(p, 'tvGroups', 'Approve orders', 'Support');
  p.once('dialog', (d) => d.accept());
  await p.click('#btRemovePermGroup');
  await h.treeItem(p, 'tvGroups', 'Approve orders', 'Support').waitFor({ state: 'detached' });

  await h.selectTreeItem(p, 'tvGroups', 'Support');
  const asked = new Promise((resolve) => p.once('dialog', async (d) => { resolve(d.message()); await d.accept(); }));
  await p.click('#btRemoveGroup');
  assert.equal(await asked, 'Are you sure you want to remove the selected Group?');
  await h.treeItem(p, 'tvGroups', 'Support').waitFor({ state: 'detached' });
  assert.deepEqual(rows(`SELECT count(*) FROM GroupPermissions WHERE GroupName = 'Support'`), ['0']);
  assert.deepEqual(rows(`SELECT GroupName FROM Groups ORDER BY ID`), ['Administrators', 'Sales']);
});

test('adding a member and removing it, removing a user from the Membership tab', async (t) => {
  const { page: p } = await openSecurity(t);
  await showTab(p, 2);
  await h.selectTreeItem(p, 'tvGroupMembers', 'Sales');
  await h.selectTreeItem(p, 'tvUserMembers', 'ben');
  await p.click('#btAddPermMembers');
  await h.unfoldTreeItem(p, 'tvGroupMembers', 'Sales');
  await h.treeItem(p, 'tvGroupMembers', 'ben', 'Sales').waitFor({ state: 'attached' });
  assert.deepEqual(rows(`SELECT UserName FROM GroupMembership WHERE GroupName = 'Sales' ORDER BY UserName`), ['ann', 'ben']);

  await h.selectTreeItem(p, 'tvGroupMembers', 'ben', 'Sales');
  p.once('dialog', (d) => d.accept());
  await p.click('#btRemovePermMembers');
  await h.treeItem(p, 'tvGroupMembers', 'ben', 'Sales').waitFor({ state: 'detached' });
  assert.deepEqual(rows(`SELECT UserName FROM GroupMembership WHERE GroupName = 'Sales'`), ['ann']);

  await h.selectTreeItem(p, 'tvUserMembers', 'ben');
  p.once('dialog', (d) => d.accept());
  await p.click('#btRemoveMembers');
  await h.treeItem(p, 'tvUserMembers', 'ben').waitFor({ state: 'detached' });
  assert.deepEqual(rows(`SELECT UserName FROM Users ORDER BY ID`), ['admin', 'ann']);
  await p.screenshot({ path: path.join(h.outputDir(__filename), 'membership.png'), fullPage: true });
});

test('two administrators see each other\'s writes at the next rebuild and lose none', async (t) => {
  const { url, page: first } = await openSecurity(t);
  const second = await adminSession(t, url);
  // The first removes a group; the second page, built before, still shows it.
  await showTab(first, 1);
  await h.selectTreeItem(first, 'tvGroups', 'Support');
  first.once('dialog', (d) => d.accept());
  await first.click('#btRemoveGroup');
  await h.treeItem(first, 'tvGroups', 'Support').waitFor({ state: 'detached' });
  await showTab(second, 1);
  await h.treeItem(second, 'tvGroups', 'Support').waitFor({ state: 'attached' });
  // Both grant to the same group at once.
  await h.selectTreeItem(second, 'tvGroups', 'Sales');
  await h.selectTreeItem(second, 'tvPermGroups', 'Edit orders');
  await showTab(first, 1);
  await h.selectTreeItem(first, 'tvGroups', 'Sales');
  await h.selectTreeItem(first, 'tvPermGroups', 'Approve orders');
  const answers = [second, first].map((p) => p.waitForResponse((r) => r.request().method() === 'POST'));
  await Promise.all([second.click('#btAddPermGroup'), first.click('#btAddPermGroup')]);
  await Promise.all(answers);  // the grants rebuild the trees: unfold what they show
  await h.unfoldTreeItem(second, 'tvGroups', 'Sales');
  await h.treeItem(second, 'tvGroups', 'Edit orders', 'Sales').waitFor({ state: 'attached' });
  await h.unfoldTreeItem(first, 'tvGroups', 'Sales');
  await h.treeItem(first, 'tvGroups', 'Approve orders', 'Sales').waitFor({ state: 'attached' });
  assert.deepEqual(rows(`SELECT Permission FROM GroupPermissions WHERE GroupName = 'Sales' ORDER BY Permission`),
    ['Approve orders', 'Edit orders', 'View orders']);
  assert.equal(await h.treeItem(second, 'tvGroups', 'Approve orders', 'Sales').count(), 0);

  // A rebuild of the second page (its stale Support group removed there) shows the first's grant.
  await h.selectTreeItem(second, 'tvGroups', 'Support');
  second.once('dialog', (d) => d.accept());
  await second.click('#btRemoveGroup');
  await h.treeItem(second, 'tvGroups', 'Support').waitFor({ state: 'detached' });
  await h.unfoldTreeItem(second, 'tvGroups', 'Sales');
  await h.treeItem(second, 'tvGroups', 'Approve orders', 'Sales').waitFor({ state: 'attached' });
});
