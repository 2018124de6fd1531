// The administration page in a real browser against Django admin's all-users list, on the same
// shape of data and in the same run: N users, 100 groups, 500 permissions, 5 grants and 2
// memberships per user, 10 permissions per group.
//
//   node bench/browser/admin_page.js                 # N = 1000, 10000, 100000
//   KAV_BENCH_USERS="1000 10000" node bench/browser/admin_page.js
//
// Ours, "open": from the click on "Security settings" until the Users tab's trees show their
// rows, every request of that step is answered and applied and a frame is drawn; its bytes are
// every answer of the step as sent (headers and compressed bodies). "click": from the click on a
// user item until the highlight the server's answer sets is drawn (median of several).
// Django's: its all-users list (?all=) from `manage.py runserver`, from navigation to the load
// event, and its bytes likewise.
'use strict';

const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '../..');
const { chromium } = require(path.join(root, 'tests/e2e/node_modules/playwright-core'));
const peer = process.env.KAV_DJANGO_PEER || path.resolve(root, '../shared/peers/django');
const counts = (process.env.KAV_BENCH_USERS || '1000 10000 100000').split(/\s+/).map(Number);
const clicks = 7;
const password = 'bench-' + Math.random().toString(36).slice(2);

function findOnPath(name) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, name);
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error(`${name} not found on PATH`);
}

function demoBinary() {
  if (process.env.KAV_DEMO) return process.env.KAV_DEMO;
  for (const build of ['build-bench', 'build']) {
    const candidate = path.join(root, build, 'demo/kav-demo');
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error('no demo binary: run make bench (or set KAV_DEMO)');
}

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Resolves once the process prints a line that matches `pattern`.
function waitForOutput(child, pattern) {
  return new Promise((resolve, reject) => {
    let seen = '';
    const look = (chunk) => {
      seen += chunk;
      const match = pattern.exec(seen);
      if (match) resolve(match);
    };
    child.stdout.on('data', look);
    child.stderr.on('data', look);
    child.once('exit', (code) => reject(new Error(`exited with ${code}: ${seen}`)));
  });
}

const children = [];
process.on('exit', () => children.forEach((c) => c.kill('SIGKILL')));

// The demo's tables filled to the peer's shape, with names of our own.
function seedSql(n) {
  const upTo = (name, last) => `WITH RECURSIVE ${name}(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM ${name} WHERE i < ${last})`;
  return `BEGIN;
${upTo('n', n - 1)} INSERT INTO Users (UserName) SELECT printf('user%06d', i) FROM n;
${upTo('n', 494)} INSERT INTO Permissions (Permission) SELECT printf('perm-%03d', i) FROM n;
${upTo('n', 99)} INSERT INTO Groups (GroupName) SELECT printf('group-%03d', i) FROM n;
${upTo('n', n - 1)}, k(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM k WHERE j < 4)
  INSERT INTO UserPermissions (UserName, Permission)
  SELECT printf('user%06d', i), printf('perm-%03d', (i * 7 + j * 97) % 495) FROM n, k;
${upTo('n', n - 1)}, k(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM k WHERE j < 1)
  INSERT INTO GroupMembership (UserName, GroupName)
  SELECT printf('user%06d', i), printf('group-%03d', (i * 3 + j * 41) % 100) FROM n, k;
${upTo('n', 99)}, k(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM k WHERE j < 9)
  INSERT INTO GroupPermissions (GroupName, Permission)
  SELECT printf('group-%03d', i), printf('perm-%03d', (i * 13 + j * 37) % 495) FROM n, k;
COMMIT;`;
}

async function startOurs(n, dir) {
  const db = path.join(dir, 'ours.db');
  const port = await freePort();
  const child = spawn(demoBinary(), ['--address', '127.0.0.1', '--port', String(port), '--db', db], {
    env: { ...process.env, KAV_ADMIN_PASSWORD: password },
  });
  children.push(child);
  const [, url] = await waitForOutput(child, /listening on (http:\/\/\S+)/);
  execFileSync('sqlite3', [db], { input: seedSql(n) });
  return { url, child };
}

async function startDjango(n, dir) {
  const env = {
    ...process.env,
    DJANGO_SETTINGS_MODULE: 'peerproj.settings',
    PEER_DB: path.join(dir, 'django.sqlite3'),
    PYTHONPYCACHEPREFIX: path.join(dir, 'pycache'),
    PYTHONHASHSEED: '0',
  };
  const run = (args) => execFileSync('/usr/bin/python3', ['manage.py', ...args], { cwd: peer, env, stdio: 'pipe' });
  run(['migrate', '--run-syncdb', '-v', '0']);
  run(['peerseed', '--users', String(n), '--groups', '100', '--perms', '500', '--user-perms', '5',
    '--user-groups', '2', '--group-perms', '10', '--seed', '42', '--admin-password', password]);
  const port = await freePort();
  // --insecure: the admin's styles and scripts are served too, as a deployment would.
  const child = spawn('/usr/bin/python3', ['manage.py', 'runserver', '--insecure', '--noreload', `127.0.0.1:${port}`],
    { cwd: peer, env });
  children.push(child);
  await waitForOutput(child, /Quit the server with/);
  return { url: `http://localhost:${port}`, child };
}

// Bytes of every answer that finishes while `step` runs, as sent over the wire.
async function bytesDuring(page, step) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  let bytes = 0;
  cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
  const result = await step();
  await page.waitForLoadState('networkidle');
  await cdp.detach();
  return { bytes, result };
}

// Milliseconds from `start` (in the page) until `ready` holds in a frame after every resource
// the step asked for has arrived.
const measureInPage = (start, ready) => new Promise((resolve) => {
  const t0 = performance.now();
  start();
  const frame = (now) => {
    if (!ready()) return requestAnimationFrame(frame);
    const fetched = performance.getEntriesByType('resource').filter((e) => e.startTime >= t0);
    const lastAnswer = Math.max(0, ...fetched.map((e) => e.responseEnd));
    if (lastAnswer > now) return requestAnimationFrame(frame);
    resolve(now - t0);
  };
  requestAnimationFrame(frame);
});

async function measureOurs(browser, n, dir) {
  const { url, child } = await startOurs(n, dir);
  const page = await browser.newPage();
  await page.goto(url);
  await page.fill('#edUserName', 'admin');
  await page.fill('#edPassword', password);
  await page.click('#btSignIn');
  await page.waitForSelector('#btSecurity');
  const { bytes, result: openMs } = await bytesDuring(page, () => page.evaluate(`(${measureInPage})(
    () => document.getElementById('btSecurity').click(),
    () => document.querySelector('#tvUsers li') && document.querySelector('#tvPermissions li'))`));
  // Idle before the clicks: follow-ups of the open are over.
  await page.waitForTimeout(200);
  const times = [];
  for (let i = 0; i < clicks; ++i) {
    times.push(await page.evaluate(`(${measureInPage})(
      () => document.querySelectorAll('#tvUsers-rows > li > a')[${3 + i}].click(),
      () => document.querySelectorAll('#tvUsers-rows > li > a')[${3 + i}].querySelector('span[style*="background-color:blue"]'))`));
  }
  times.sort((a, b) => a - b);
  await page.close();
  child.kill('SIGKILL');
  return { bytes, openMs, clickMs: times[Math.floor(times.length / 2)] };
}

async function measureDjango(browser, n, dir) {
  const { url, child } = await startDjango(n, dir);
  const page = await browser.newPage();
  await page.goto(`${url}/admin/login/`);
  await page.fill('#id_username', 'admin');
  await page.fill('#id_password', password);
  await Promise.all([page.waitForNavigation(), page.click('input[type=submit]')]);
  const start = Date.now();
  const { bytes } = await bytesDuring(page, () => page.goto(`${url}/admin/auth/user/?all=`, { waitUntil: 'load', timeout: 600000 }));
  const openMs = await page.evaluate(() => {
    const nav = performance.getEntriesByType('navigation')[0];
    return nav.loadEventEnd - nav.startTime;
  });
  await page.close();
  child.kill('SIGKILL');
  return { bytes, openMs: openMs || Date.now() - start };
}

const kb = (bytes) => (bytes / 1024).toFixed(1).padStart(10);
const ms = (t) => t.toFixed(1).padStart(9);
const ratio = (a, b) => (b > 0 ? `1/${(b / a).toFixed(1)}` : '-').padStart(9);

(async () => {
  const browser = await chromium.launch({ executablePath: findOnPath('chromium'), headless: true });
  console.log('users    | ours open KiB  ms | click ms | Django KiB   ms | bytes    time');
  for (const n of counts) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kav-browser-bench-'));
    try {
      const ours = await measureOurs(browser, n, dir);
      const django = await measureDjango(browser, n, dir);
      console.log(`${String(n).padEnd(8)} |${kb(ours.bytes)}${ms(ours.openMs)} |${ms(ours.clickMs)} |`
        + `${kb(django.bytes)}${ms(django.openMs)} |${ratio(ours.bytes, django.bytes)}${ratio(ours.openMs, django.openMs)}`);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  }
  await browser.close();
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
