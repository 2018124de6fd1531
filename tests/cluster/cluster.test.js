// Three demo servers on one PostgreSQL database behind HAProxy, as deploy/local-cluster.sh starts
// them, driven in Chromium through the proxy only: https with a Secure cookie and HSTS, a grant
// made on one server seen on another, a server killed, and every server restarted in turn under
// load. KAV_DEMO names the demo server binary.
'use strict';

const assert = require('node:assert/strict');
const { execFile, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { after, before, test } = require('node:test');
const h = require('../e2e/harness');

const script = path.join(__dirname, '..', '..', 'deploy', 'local-cluster.sh');
const dir = path.join(os.tmpdir(), `kav-cluster-${process.pid}`);
let url;
let browser;

function cluster(command, ...args) {
  return execFileSync('bash', [script, command, '--dir', dir, ...args], {
    encoding: 'utf8',
    env: { ...process.env, KAV_ADMIN_PASSWORD: h.adminPassword },
  });
}

function clusterLater(command) {
  return new Promise((resolve, reject) => {
    execFile('bash', [script, command, '--dir', dir], { encoding: 'utf8' }, (error, stdout) =>
      (error ? reject(error) : resolve(stdout)));
  });
}

function stopCluster() {
  try {
    cluster('stop');
  } catch {}
}
// Also when the test process is cancelled: no server or proxy outlives the file.
process.once('exit', stopCluster);

function psql(sql) {
  const out = execFileSync('psql', ['-h', path.join(dir, 'pg'), '-U', 'postgres', '-d', 'kav',
    '-XAtq', '-c', sql], { encoding: 'utf8' });
  return out.split('\n').filter((line) => line.length > 0);
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// A browser session kept on server `server` (1 to 3) by the proxy's cookie, signed in as `user`.
async function sessionOn(t, server, user = 'admin', password = h.adminPassword) {
  const context = await browser.newContext();
  t?.after(() => context.close());
  await context.addCookies([{ name: 'KAV_SERVER', value: `s${server}`, url }]);
  const page = await context.newPage();
  await page.goto(url);
  if (user) await h.signIn(page, user, password);
  return page;
}

async function openSecurity(page) {
  await h.clickAndWait(page, '#btSecurity');
  await page.waitForSelector('#tvUsers');
}

// The server the proxy keeps this page's browser on.
async function serverOf(page) {
  const cookies = await page.context().cookies(url);
  return cookies.find((c) => c.name === 'KAV_SERVER')?.value;
}

async function addUser(page, name, password) {
  await h.clickAndWait(page, '#btAddUser');
  await page.waitForSelector('#edVerify');
  await page.fill('#edUserName', name);
  await page.fill('#edPassword', password);
  await page.fill('#edVerify', password);
  await h.clickAndWait(page, '#cbOK');
  await h.treeItem(page, 'tvUsers', name).waitFor({ state: 'attached' });
}

before(async () => {
  const port = await freePort();
  cluster('start', '--port', String(port), '--servers', '3', '--sessions', '20');
  url = `https://localhost:${port}/`;
  browser = await h.launchBrowser(['--ignore-certificate-errors']);
});

after(async () => {
  await browser?.close();
  stopCluster();
});

test('sign-in through the proxy is over https with a Secure cookie and HSTS', async (t) => {
  const context = await browser.newContext();
  t.after(() => context.close());
  const page = await context.newPage();
  const response = await page.goto(url);
  assert.equal(response.headers()['strict-transport-security'], 'max-age=31536000');
  await h.signIn(page, 'admin', h.adminPassword);
  const cookies = Object.fromEntries((await context.cookies(url)).map((c) => [c.name, c]));
  assert.deepEqual(Object.keys(cookies).sort(), ['IW_Device', 'IW_SessionID', 'KAV_SERVER']);
  for (const cookie of Object.values(cookies)) {
    assert.equal(cookie.secure, true, cookie.name);
    assert.equal(cookie.httpOnly, true, cookie.name);
  }
  // The posts went through the proxy's origin check on the servers: a click is served.
  await openSecurity(page);
});

test('a grant made through one server is seen on another at its next rebuild', async (t) => {
  const admin = await sessionOn(t, 1);
  await openSecurity(admin);
  await addUser(admin, 'gina', 'velvet harbour lantern');
  const gina = await sessionOn(t, 2, 'gina', 'velvet harbour lantern');
  assert.equal(await serverOf(gina), 's2');
  assert.ok(await gina.isDisabled('#btSaveOrder'));

  await h.selectTreeItem(admin, 'tvUsers', 'gina');
  await h.selectTreeItem(admin, 'tvPermissions', 'Edit orders');
  await h.clickAndWait(admin, '#btAddPermisson');
  await h.unfoldTreeItem(admin, 'tvUsers', 'gina');
  await h.treeItem(admin, 'tvUsers', 'Edit orders', 'gina').waitFor({ state: 'attached' });
  assert.equal(await serverOf(admin), 's1');

  await h.clickAndWait(gina, '#btRefresh');
  await gina.waitForSelector('#btSaveOrder:not([disabled])');
  assert.equal(await serverOf(gina), 's2');
});

// Until `done()`, makes one grant after another of `pairs` (user, permission) from a session of
// its own, noting each grant the server answered. A session lost with its server starts again in
// a new one (on another server) and goes on with the next pair. Answers how often it signed in.
async function grantUntil(done, pairs, answered) {
  let page;
  let signIns = 0;
  // As a person would: once more when the server of the new session went away meanwhile.
  const openAgain = async (tries = 2) => {
    await page?.context().close();
    page = await (await browser.newContext()).newPage();
    page.setDefaultTimeout(8000);
    signIns += 1;
    try {
      await page.goto(url);
      await h.signIn(page, 'admin', h.adminPassword);
      await openSecurity(page);
    } catch (e) {
      if (tries <= 1) throw e;
      await openAgain(tries - 1);
    }
  };
  await openAgain();
  for (const [user, permission] of pairs) {
    if (done()) break;
    try {
      await h.selectTreeItem(page, 'tvUsers', user);
      await h.selectTreeItem(page, 'tvPermissions', permission);
      const response = await h.answerOf(page, () => page.click('#btAddPermisson'));
      if (response?.status() === 200) answered.push(`${user}|${permission}`);
    } catch {
      await openAgain();
    }
  }
  await page.context().close();
  return signIns;
}

test('every server restarted in turn under load loses no answered write', async () => {
  // Few enough that every row is in the trees' window.
  const names = (prefix, n) => Array.from({ length: n }, (_, i) => `${prefix}${String(i).padStart(2, '0')}`);
  const permissions = names('perm', 15);
  psql(`INSERT INTO "Permissions" ("Permission") VALUES ${permissions.map((p) => `('${p}')`).join(', ')}`);
  const load = [];
  const answered = [];
  let restarted = false;
  for (let s = 0; s < 3; s++) {
    const users = names(`roll${s}_`, 6);
    psql(`INSERT INTO "Users" ("UserName", "Enabled") VALUES ${users.map((u) => `('${u}', true)`).join(', ')}`);
    const pairs = permissions.flatMap((p) => users.map((u) => [u, p]));
    load.push(grantUntil(() => restarted, pairs, answered));
  }
  while (answered.length < 3) await new Promise((r) => setTimeout(r, 20));
  const restart = clusterLater('restart').finally(() => { restarted = true; });
  const signIns = await Promise.all(load);
  assert.match(await restart, /restarted 3 servers/);
  assert.ok(answered.length < 3 * 6 * 15, 'the load lasted as long as the restarts');
  // Three sessions started one after the other are on three servers: each met its restart.
  for (const n of signIns) assert.ok(n > 1, `a session signed in ${n} times`);
  const stored = new Set(psql(`SELECT "UserName" || '|' || "Permission" FROM "UserPermissions"`));
  for (const grant of answered) assert.ok(stored.has(grant), `the answered grant ${grant} is lost`);
  // After the restarts every server serves again.
  for (const server of [1, 2, 3]) {
    const page = await sessionOn(null, server);
    assert.equal(await serverOf(page), `s${server}`);
    await page.context().close();
  }
});

// pg_ctl on the cluster's PostgreSQL server, as its owner.
function pgCtl(...args) {
  const bindir = execFileSync('pg_config', ['--bindir'], { encoding: 'utf8' }).trim();
  const command = [path.join(bindir, 'pg_ctl'), '-D', path.join(dir, 'pg', 'data'), '-w', '-t', '60',
    ...args];
  const [program, ...rest] = process.getuid() === 0 ? ['runuser', '-u', 'postgres', '--', ...command] : command;
  execFileSync(program, rest, { stdio: 'ignore' });
}

// What server `server` answers to its health check, asked directly.
async function health(server) {
  const port = fs.readFileSync(path.join(dir, `server-${server}.port`), 'utf8').trim();
  return (await fetch(`http://127.0.0.1:${port}/health`)).status;
}

// What HAProxy makes of each server: UP, DOWN...
function proxyView() {
  const stat = execFileSync('socat', ['-t', '5', 'stdio', `unix-connect:${path.join(dir, 'haproxy.sock')}`],
    { input: 'show stat\n', encoding: 'utf8' });
  return stat.split('\n').map((line) => line.split(',')).filter((f) => f[0] === 'demo' && f[1] !== 'BACKEND')
    .map((f) => f[17]);
}

async function eventually(condition) {
  for (let tries = 0; !(await condition()); tries++) {
    if (tries > 300) throw new Error('the condition never held');
    await new Promise((r) => setTimeout(r, 50));
  }
}

test('the health check follows the database, and the proxy follows the health check', async (t) => {
  const page = await sessionOn(t, 1);
  assert.deepEqual(await Promise.all([1, 2, 3].map(health)), [200, 200, 200]);
  pgCtl('-m', 'fast', 'stop');
  try {
    assert.deepEqual(await Promise.all([1, 2, 3].map(health)), [503, 503, 503]);
    await eventually(() => proxyView().every((status) => status === 'DOWN'));
  } finally {
    pgCtl('-l', path.join(dir, 'pg', 'server.log'), 'start');
  }
  await eventually(async () => (await Promise.all([1, 2, 3].map(health))).every((s) => s === 200));
  await eventually(() => proxyView().every((status) => status === 'UP'));
  // The signed-in session outlived the outage on its server.
  await openSecurity(page);
  assert.equal(await serverOf(page), 's1');
});

test('a server killed: its users sign in again elsewhere, the others notice nothing', async (t) => {
  const victim = await sessionOn(t, 2);
  await openSecurity(victim);
  await addUser(victim, 'kilian', 'copper meadow whistle');
  const other = await sessionOn(t, 1);
  await openSecurity(other);

  process.kill(Number(fs.readFileSync(path.join(dir, 'server-2.pid'), 'utf8')), 'SIGKILL');
  // The victim's next click reaches another server, which does not know its session: the page
  // loads again there, on the sign-in page.
  await victim.click('#btAddUser');
  await victim.waitForSelector('#btSignIn');
  await h.signIn(victim, 'admin', h.adminPassword);
  assert.notEqual(await serverOf(victim), 's2');
  await openSecurity(victim);
  await h.treeItem(victim, 'tvUsers', 'kilian').waitFor({ state: 'attached' });

  // The other session goes on where it was, without signing in again.
  await h.selectTreeItem(other, 'tvUsers', 'kilian');
  assert.equal(await serverOf(other), 's1');
  assert.deepEqual(psql(`SELECT "UserName" FROM "Users" WHERE "UserName" = 'kilian'`), ['kilian']);
});
