// Two demo servers on one PostgreSQL database, as behind a load balancer: a user added through one
// is listed by the other at its next rebuild of the administration page, and signs in there.
// KAV_TEST_PGHOST names the socket folder of the private test server that ctest starts.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { after, before, test } = require('node:test');
const h = require('./harness');

const host = process.env.KAV_TEST_PGHOST;
const database = `kav_e2e_${process.pid}`;
const servers = [];
let browser;
let first;
let second;
let secondUrl;

function psql(sql, db = 'postgres') {
  const out = execFileSync('psql', ['-h', host, '-U', 'postgres', '-d', db, '-XAtq', '-c', sql],
    { encoding: 'utf8' });
  return out.split('\n').filter((line) => line.length > 0);
}

async function startServer() {
  const server = h.startDemo({
    databaseArgs: ['--pg', database, '--pg-host', host, '--pg-user', 'postgres'],
  });
  servers.push(server);
  return server.url;
}

async function adminSession(url) {
  const page = await (await browser.newContext()).newPage();
  await page.goto(url);
  await h.signIn(page, 'admin', h.adminPassword);
  await h.clickAndWait(page, '#btSecurity');
  await page.waitForSelector('#tvUsers');
  return page;
}

before(async () => {
  if (!host) throw new Error('KAV_TEST_PGHOST names the PostgreSQL test server (run through ctest)');
  psql(`CREATE DATABASE ${database}`);
  // One after the other: the first makes the tables and the first administrator.
  const firstUrl = await startServer();
  secondUrl = await startServer();
  browser = await h.launchBrowser();
  first = await adminSession(firstUrl);
  second = await adminSession(secondUrl);
});

after(async () => {
  await browser?.close();
  for (const server of servers) server.stop();
  if (host) psql(`DROP DATABASE IF EXISTS ${database} WITH (FORCE)`);
});

test('a user added through one server is listed by the other at its next rebuild', async () => {
  await h.clickAndWait(first, '#btAddUser');
  await first.waitForSelector('#edVerify');
  await first.fill('#edUserName', 'dora');
  await first.fill('#edFullName', 'Dora D.');
  await first.fill('#edPassword', 'maple-orbit-canyon');
  await first.fill('#edVerify', 'maple-orbit-canyon');
  await first.click('#cbOK');
  await h.treeItem(first, 'tvUsers', 'dora').waitFor({ state: 'attached' });
  assert.deepEqual(psql(`SELECT "FullName" FROM "Users" WHERE "UserName" = 'dora'`, database),
    ['Dora D.']);
  // The second page was built before the add.
  assert.equal(await h.treeItem(second, 'tvUsers', 'dora').count(), 0);

  // Removing another user rebuilds the second page's users tree.
  await h.selectTreeItem(second, 'tvUsers', 'ann');
  second.once('dialog', (d) => d.accept());
  await second.click('#btRemove');
  await h.treeItem(second, 'tvUsers', 'ann').waitFor({ state: 'detached' });
  await h.treeItem(second, 'tvUsers', 'dora').waitFor({ state: 'attached' });

  const dora = await (await browser.newContext()).newPage();
  await dora.goto(secondUrl);
  await h.signIn(dora, 'dora', 'maple-orbit-canyon');
  assert.equal(await dora.textContent('#lbWelcome'), 'Signed in as dora');
});
