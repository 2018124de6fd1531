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

// The cells of the audit page's rows: action and what it is about.
function auditRows(page) {
  return page.locator('#grEntries tbody tr').evaluateAll(
    (rows) => rows.map((row) => `${row.cells[3].textContent}: ${row.cells[4].textContent}`));
}

test('the audit trail answers what was changed, in any letter case, by an action from its list', async (t) => {
  const { page } = await h.startTest(t, shared.browser, { user: 'admin' });
  await h.clickAndWait(page, '#btAudit');
  await page.waitForSelector('#grEntries');
  const headings = await page.locator('#grEntries thead th').allTextContents();
  assert.deepEqual(headings, ['Time (UTC)', 'User', 'Client address', 'Action', 'About', 'Details']);
  assert.equal(await page.getByLabel('From (YYYY-MM-DD)').getAttribute('placeholder'), 'YYYY-MM-DD');
  await expectClean(page, 'the audit trail with its headings');

  await page.getByLabel('About').selectOption({ label: 'User' });
  await page.getByRole('textbox', { name: 'Name of the user, group or permission' }).fill('ANN');
  await page.getByLabel('Action').selectOption({ label: 'Added a user' });
  await h.clickAndWait(page, '#btApply');
  assert.deepEqual(await auditRows(page), ['Added a user: ann']);
  await page.getByLabel('About').selectOption({ label: 'Group' });
  await page.getByRole('textbox', { name: 'Name of the user, group or permission' }).fill('sales');
  await page.getByLabel('Action').selectOption({ label: 'Added a user to a group' });
  await h.clickAndWait(page, '#btApply');
  assert.ok((await auditRows(page)).includes('Added a user to a group: ann: Sales'));
  await page.getByLabel('About').selectOption({ label: 'User' });

  await page.getByRole('textbox', { name: 'Name of the user, group or permission' }).fill('Admin');
  await page.getByLabel('Action').selectOption({ label: 'Signed in' });
  await h.clickAndWait(page, '#btApply');
  assert.deepEqual(await auditRows(page), ['Signed in: admin']);
  await expectClean(page, 'the audit trail filtered by subject and action');
});

// The same administrator signed in from a second browser: the newer session is listed first.
test('sessions on this server: another session signed out lands on sign-in, one\'s own is refused', async (t) => {
  const { url, page } = await h.startTest(t, shared.browser, { user: 'admin' });
  const other = await h.newSession(t, shared.browser, url, 'admin');
  await openSecurity(page);
  await h.clickAndWait(page, '#btSessions');
  await page.waitForSelector('#grSessions');
  assert.equal(await page.title(), 'Sessions on this server');
  const users = () => page.locator('#grSessions tbody tr td:first-child').allTextContents();
  assert.deepEqual(await users(), ['admin', 'admin']);
  await expectClean(page, 'the sessions on this server');

  const session = page.getByLabel('Session');
  await session.selectOption({ index: 2 }); // this one, after the empty choice and the newer one
  assert.match(await session.locator('option:checked').textContent(), / \(this session\)$/);
  await h.clickAndWait(page, '#btSignOut');
  await h.waitForText(page, '#lbMessage', 'This is your own session: sign out from the home page.');
  await session.selectOption({ index: 1 });
  await h.clickAndWait(page, '#btSignOut');
  await h.waitForText(page, '#lbMessage', 'Signed out admin.');
  assert.deepEqual(await users(), ['admin']);
  await expectClean(page, 'the sessions page after a sign-out');

  await other.reload();
  await other.waitForSelector('#btSignIn');
  assert.match(await other.locator('body').innerText(), /An administrator signed you out\./);
});
