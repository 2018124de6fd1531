// A server killed with SIGKILL in the middle of grants from several sessions loses none that it
// answered, and its database file stays whole.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, test } = require('node:test');
const h = require('./harness');

const users = Array.from({ length: 24 }, (_, i) => `crash${String(i).padStart(2, '0')}`);
const sessions = 4;
let browser;
let restarted;
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kav-crash-'));
const dbFile = path.join(dir, 'demo.db');

after(async () => {
  await browser?.close();
  restarted?.stop();
  fs.rmSync(dir, { recursive: true, force: true });
});

// Grants "Approve orders" to each of `mine` in turn, noting each grant the server answered.
async function grantAll(url, mine, answered) {
  const page = await (await browser.newContext()).newPage();
  await page.goto(url);
  await h.signIn(page, 'admin', h.adminPassword);
  await h.clickAndWait(page, '#btSecurity');
  await page.waitForSelector('#tvUsers');
  for (const user of mine) {
    await h.selectTreeItem(page, 'tvUsers', user);
    await h.selectTreeItem(page, 'tvPermissions', 'Approve orders');
    // The grant's own answer, not the item click's before it; the kill may leave it unanswered.
    const response = await h.answerOf(page, () => page.click('#btAddPermisson')).catch(() => null);
    if (response?.status() === 200) answered.push(user);
  }
}

test('every grant answered before the kill is in the file after a restart', async () => {
  const server = h.startDemo({ databaseArgs: ['--db', dbFile] });
  const url = await server.url;
  const values = users.map((u) => `('${u}')`).join(', ');
  h.queryDatabase(dbFile, `INSERT INTO Users (UserName) VALUES ${values}`);
  browser = await h.launchBrowser();

  const answered = [];
  const share = users.length / sessions;
  const bursts = Array.from({ length: sessions }, (_, s) =>
    grantAll(url, users.slice(s * share, (s + 1) * share), answered).catch(() => {}));
  // Killed while the sessions are still granting.
  while (answered.length < 8) await new Promise((r) => setTimeout(r, 20));
  server.child.kill('SIGKILL');
  await browser.close();  // ends the sessions' waits at once
  await Promise.all(bursts);
  assert.ok(answered.length < users.length, 'the kill came after the burst');

  restarted = h.startDemo({ databaseArgs: ['--db', dbFile] });
  await restarted.url;
  assert.deepEqual(h.queryDatabase(dbFile, 'PRAGMA integrity_check'), ['ok']);
  const stored = new Set(h.queryDatabase(dbFile,
    `SELECT UserName FROM UserPermissions WHERE Permission = 'Approve orders'`));
  for (const user of answered) assert.ok(stored.has(user), `${user}'s answered grant is lost`);
});
