// The security page on 10,000 users in a real browser: the users tree gets a window of rows and
// the scroll height of all of them; scrolling brings the rows there, down to the last user, and
// a grant to a user far from the first rows shows when the user is scrolled to again.
'use strict';

const assert = require('node:assert/strict');
const { after, before, test } = require('node:test');
const h = require('./harness');

let server;
let browser;
let page;

const userCount = 10000;
const userName = (i) => `user${String(i).padStart(5, '0')}`;

// Scrolls the tree so that the item at `row` is at the top of its box.
async function scrollTo(tree, row) {
  await page.locator(`#${tree}`).evaluate((e, top) => { e.scrollTop = top; }, row * 18);
}

before(async () => {
  server = h.startDemo();
  const url = await server.url;
  h.queryDatabase(server.dbFile, `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n
    WHERE i < ${userCount}) INSERT INTO Users (UserName) SELECT printf('user%05d', i) FROM n`);
  browser = await h.launchBrowser();
  page = await browser.newPage();
  await page.goto(url);
  await h.signIn(page, 'admin', h.adminPassword);
  await h.clickAndWait(page, '#btSecurity');
  await h.treeItem(page, 'tvUsers', 'admin').waitFor();
});

after(async () => {
  await browser?.close();
  server?.stop();
});

test('the users tree gets a window of its rows and the height of all of them', async () => {
  const rows = await page.locator('#tvUsers > ul > li').count();
  assert.ok(rows > 0 && rows < 200, `${rows} rows sent`);
  const height = await page.locator('#tvUsers').evaluate((e) => e.scrollHeight);
  assert.ok(height >= (userCount + 3) * 18, `scroll height ${height}`);
});

test('scrolling to the end shows the last user', async () => {
  await page.locator('#tvUsers').evaluate((e) => { e.scrollTop = e.scrollHeight; });
  const last = h.treeItem(page, 'tvUsers', userName(userCount));
  await last.waitFor();
  assert.ok(await last.isVisible());
  assert.equal(await h.treeItem(page, 'tvUsers', 'admin').count(), 0);
});

test('a grant to a user far down the list shows when the user is scrolled to again', async () => {
  const far = userName(7000);
  await scrollTo('tvUsers', 7000);
  await h.selectTreeItem(page, 'tvUsers', far);
  await h.selectTreeItem(page, 'tvPermissions', 'Approve orders');
  await page.click('#btAddPermisson');
  await h.treeItem(page, 'tvUsers', far).and(page.locator('li.iw-f, li.iw-u')).waitFor();  // unfolded with feedback

  await scrollTo('tvUsers', 0);
  await h.treeItem(page, 'tvUsers', 'admin').waitFor();
  assert.equal(await h.treeItem(page, 'tvUsers', far).count(), 0);
  await scrollTo('tvUsers', 7000);
  await h.unfoldTreeItem(page, 'tvUsers', far);
  await h.treeItem(page, 'tvUsers', 'Approve orders', far).waitFor();
  assert.deepEqual(h.queryDatabase(server.dbFile,
    `SELECT Permission FROM UserPermissions WHERE UserName = '${far}'`), ['Approve orders']);
});
