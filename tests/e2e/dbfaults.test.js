// The database goes away while an administrator's page is open, and comes back: the page says
// so plainly (no socket path), keeps what was typed, and works again without a restart. The
// PostgreSQL server is this file's own (tests/support/pg-server.sh in a folder of its own),
// stopped and started as an operator would; the run's shared server is never touched.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, test } = require('node:test');
const h = require('./harness');

const script = path.join(__dirname, '..', 'support', 'pg-server.sh');
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kav-e2e-pg-'));
const database = 'kav_faults';
let server;
let browser;

function pgServer(command) {
  execFileSync('bash', [script, command, folder], { stdio: ['ignore', 'ignore', 'inherit'] });
}

function psql(sql, db = 'postgres') {
  const out = execFileSync('psql', ['-h', folder, '-U', 'postgres', '-d', db, '-XAtq', '-c', sql],
    { encoding: 'utf8' });
  return out.split('\n').filter((line) => line.length > 0);
}

async function addUser(page, name) {
  await page.click('#btAddUser');
  await page.waitForSelector('#edVerify');
  await page.fill('#edUserName', name);
  await page.fill('#edPassword', 'granite-tulip-oboe');
  await page.fill('#edVerify', 'granite-tulip-oboe');
}

before(async () => {
  pgServer('start');
  psql(`CREATE DATABASE ${database}`);
  server = h.startDemo({
    databaseArgs: ['--pg', database, '--pg-host', folder, '--pg-user', 'postgres'],
  });
  await server.url;
  browser = await h.launchBrowser();
});

after(async () => {
  await browser?.close();
  server?.stop();
  pgServer('stop');
});

test('a save while the database is down says so plainly, keeps the page, and works after', async () => {
  const page = await (await browser.newContext()).newPage();
  await page.goto(await server.url);
  await h.signIn(page, 'admin', h.adminPassword);
  await page.click('#btSecurity');
  await page.waitForSelector('#tvUsers');
  // Posted before the stop.
  await addUser(page, 'eve');
  await page.click('#cbOK');
  await h.treeItem(page, 'tvUsers', 'eve').waitFor({ state: 'attached' });

  await addUser(page, 'fred');
  pgServer('pause');
  try {
    await h.clickAndWait(page, '#cbOK');
    // The page's permission check reads before the save does: whichever of the two meets the
    // dropped connection first says so (the data layer's tests pin each sentence to its cause).
    // Which one that is depends on when the connection's socket was last read.
    const said = await page.locator('#IW_Error').textContent();
    assert.ok([
      'The change could not be saved because the database could not be reached; try again.',
      'The security database cannot be reached right now.',
    ].includes(said), said);
    const shown = await page.locator('body').innerText();
    assert.ok(!shown.includes(folder), shown);
    assert.ok(!/socket|PGSQL/.test(shown), shown);
    // The editing page is still open with what was typed.
    assert.equal(await page.inputValue('#edUserName'), 'fred');
  } finally {
    pgServer('resume');
  }
  await page.click('#cbOK');
  await h.treeItem(page, 'tvUsers', 'fred').waitFor({ state: 'attached' });
  assert.equal(await page.locator('#IW_Error').count(), 0);
  const saved = psql(
    `SELECT "UserName" FROM "Users" WHERE "UserName" IN ('eve', 'fred') ORDER BY 1`, database);
  assert.deepEqual(saved, ['eve', 'fred']);
});

test('while the database is down the sign-in page says so plainly; signing in works after', async () => {
  const page = await (await browser.newContext()).newPage();
  await page.goto(await server.url);
  pgServer('pause');
  try {
    await page.fill('#edUserName', 'admin');
    await page.fill('#edPassword', h.adminPassword);
    await page.click('#btSignIn');
    await h.waitForText(page, '#IW_Error', 'The security database cannot be reached right now.');
    const shown = await page.locator('body').innerText();
    assert.ok(!shown.includes(folder), shown);
  } finally {
    pgServer('resume');
  }
  await h.signIn(page, 'admin', h.adminPassword);
  await page.waitForSelector('#btSecurity');
});
