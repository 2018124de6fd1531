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

// The entries the audit page shows for one action chosen by its words in its labelled list, each
// as "user  client  action  object".
async function entriesOf(page, words) {
  await page.getByLabel('Action').selectOption({ label: words });
  await h.clickAndWait(page, '#btApply');
  return page.locator('#grEntries tbody tr').evaluateAll(
    (rows) => rows.map((row) => [...row.cells].slice(1, 5).map((cell) => cell.textContent).join('  ')));
}

for (const [how, args, demoEntries] of [
  ['a first start', [], { 'Added a user': ['admin', 'ann', 'ben'].map((u) => `Added a user  ${u}`) }],
  ['a first start with seeded users', ['--seed-users', '50'], {
    'Added a user': ['admin', 'ann', 'ben'].map((u) => `Added a user  ${u}`),
    'sample data added': ['sample data added  50 seeded users'],
  }],
]) {
  test(`the audit trail of ${how} holds the demo's own writes, none as another program's`, async (t) => {
    const server = h.startDemo({ args });
    t.after(() => server.stop());
    const page = await h.newSession(t, shared.browser, await server.url, 'admin');
    await page.click('#btAudit');
    await page.waitForSelector('#cbAction');

    // The list offers only the trail's own actions.
    const offered = await page.locator('#cbAction option').allTextContents();
    assert.ok(offered.includes('Added a user'), offered.join(', '));
    assert.ok(!offered.includes('Changed by another program'), offered.join(', '));
    for (const [action, expected] of Object.entries(demoEntries)) {
      const lines = await entriesOf(page, action);
      // By nobody, from the demo's first start.
      const shown = lines.map((line) => line.replace(/^- {2}kav-demo \(first start\) {2}/, ''));
      assert.deepEqual(shown.sort(), expected.sort(), action);
    }
  });
}
