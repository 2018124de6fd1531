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
