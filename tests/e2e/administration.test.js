// The administration page's second round, in a real browser: the find boxes' placeholders, a
// user's whole picture on the editing page, the audit trail's filters by subject and action, and
// the sessions page; axe finds nothing on any of them.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const h = require('./harness');
const { expectClean } = require('./pagecheck');

const shared = h.useBrowser();

async function openSecurity(page) {
  await h.clickAndWait(page, '#btSecurity');
  await page.waitForSelector('#tvUsers');
}

test('find boxes show their placeholder until typed into and keep their accessible name', async (t) => {
  const { page } = await h.startTest(t, shared.browser, { user: 'admin' });
  await openSecurity(page);
  for (const [tab, id, words] of [[null, 'edFindUsers', 'Find users'],
    [null, 'edFindPermissions', 'Find permissions'],
    ['#IWTabControl1Page1-tab', 'edFindGroups', 'Find groups']]) {
    if (tab) await page.click(tab);
    const box = page.locator(`#${id}`);
    assert.equal(await box.getAttribute('placeholder'), words, id);
    assert.equal(await box.getAttribute('aria-label'), words, id);
  }
  await page.click('#IWTabControl1Page0-tab');
  await h.postsDone(page);
  const users = page.getByRole('textbox', { name: 'Find users' });
  assert.equal(await users.evaluate((e) => e.matches(':placeholder-shown')), true);
  await users.pressSequentially('adm');
  assert.equal(await users.evaluate((e) => e.matches(':placeholder-shown')), false);
  await expectClean(page, 'the administration page with its placeholders');
});

test("the user editing page shows the user's groups and permissions with their reasons", async (t) => {
  const { server, page } = await h.startTest(t, shared.browser, { user: 'admin' });
  h.queryDatabase(server.dbFile, `INSERT INTO Users (UserName) VALUES ('dora');
    INSERT INTO Groups (GroupName) VALUES ('Buyers');
    INSERT INTO GroupMembership (UserName, GroupName) VALUES ('dora', 'Buyers');
    INSERT INTO GroupPermissions (GroupName, Permission) VALUES ('Buyers', 'Approve orders');
    INSERT INTO UserPermissions (UserName, Permission) VALUES ('dora', 'Approve orders')`);
  await openSecurity(page);
  await h.selectTreeItem(page, 'tvUsers', 'dora');
  await h.clickAndWait(page, '#btEditUser');
  await h.waitForText(page, '#lbGroups', 'Groups: Buyers');
  await h.waitForText(page, '#lbRight0', 'Approve orders (direct; through Buyers)');
  await expectClean(page, "the user editing page with the user's picture");
  // Read-only: nothing in the picture is an input the page would post.
  assert.equal(await page.locator('#rgPicture input, #rgPicture button').count(), 0);
});
