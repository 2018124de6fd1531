// A new user's first start of the demo: the sign-in page says where the generated password of
// the first administrator went (never the password), and the audit trail holds the demo's own
// first writes as the demo's, not as another program's.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const h = require('./harness');

const shared = h.useBrowser();

async function signInPage(t, url) {
  const page = await h.newSession(t, shared.browser, url);
  await page.waitForSelector('#btSignIn');
  return page;
}

test('the sign-in page names the generated password file while it is there, never the password', async (t) => {
  const server = h.startDemo({ env: { KAV_ADMIN_PASSWORD: undefined } });
  t.after(() => server.stop());
  const url = await server.url;
  const passwordFile = `${server.dbFile}.admin-password`;
  const password = fs.readFileSync(passwordFile, 'utf8').trim();

  const page = await signInPage(t, url);
  const hint = await page.locator('#lbFirstStart').textContent();
  assert.match(hint, /written to the file demo\.db\.admin-password beside the database/);
  assert.ok(!hint.includes(path.dirname(server.dbFile)), 'the folder stays on the server');
  assert.ok(!(await page.content()).includes(password), 'the password never reaches the page');
  await h.signIn(page, 'admin', password);

  fs.rmSync(passwordFile);
  const later = await signInPage(t, url);
  assert.equal(await later.locator('#lbFirstStart').isVisible(), false);
});

test('a password given by KAV_ADMIN_PASSWORD gets no hint', async (t) => {
  const { page } = await h.startTest(t, shared.browser);
  await page.waitForSelector('#btSignIn');
  assert.equal(await page.locator('#lbFirstStart').isVisible(), false);
});

// The entries the audit page shows for one action typed into its labelled filter.
async function entriesOf(page, action) {
  await page.getByLabel('Action').fill(action);
  await page.click('#btApply');
  await page.waitForFunction(() => !document.body.classList.contains('iw-busy'));
  const lines = await page.locator('[id^=lbEntry]').allTextContents();
  return lines.filter((line) => line.length > 0);
}

for (const [how, args, demoEntries] of [
  ['a first start', [], { 'user added': ['admin', 'ann', 'ben'].map((u) => `user added  ${u}`) }],
  ['a first start with seeded users', ['--seed-users', '50'], {
    'user added': ['admin', 'ann', 'ben'].map((u) => `user added  ${u}`),
    'sample data added': ['sample data added  50 seeded users'],
  }],
]) {
  test(`the audit trail of ${how} holds the demo's own writes, none as another program's`, async (t) => {
    const server = h.startDemo({ args });
    t.after(() => server.stop());
    const page = await h.newSession(t, shared.browser, await server.url, 'admin');
    await page.click('#btAudit');
    await page.waitForSelector('#edAction');

    assert.deepEqual(await entriesOf(page, 'changed by another program'), []);
    await h.waitForText(page, '#lbMessage', 'No entries.');
    for (const [action, expected] of Object.entries(demoEntries)) {
      const lines = await entriesOf(page, action);
      // "time  user  client  action  object  [details]": by nobody, from the demo's first start
      const shown = lines.map((line) => line.replace(/^\S+ \S+ {2}- {2}kav-demo \(first start\) {2}/, '')
        .replace(/ {2}\[.*\]$/, ''));
      assert.deepEqual(shown.sort(), expected.sort(), action);
    }
  });
}
