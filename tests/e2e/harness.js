// Shared by the browser tests: starts the demo server on a free loopback port with its own
// temporary database, launches Chromium, and makes sure neither outlives the test file.
'use strict';

const { spawn } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before } = require('node:test');
const { chromium } = require('playwright-core');

function findOnPath(name) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, name);
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {}
  }
  throw new Error(`${name} not found on PATH`);
}

// The first administrator's password for this run's fresh database.
const adminPassword = crypto.randomBytes(12).toString('base64url');

// Every demo server still running; stopped when the test process ends, also when it is
// cancelled, so that none outlives its test file.
const running = new Set();
function stopAll() {
  for (const stop of [...running]) stop();
}
process.once('exit', stopAll);
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.once(signal, () => {
    stopAll();
    process.exit(1);
  });
}

// Resolves with the server's URL once it prints it. `dbFile` is the SQLite file it serves,
// unless `databaseArgs` name another database for it (`['--pg', name, ...]`). `binary` is
// another server taking the demo's options, such as the example application; `args` are more
// of its options; `env` changes its environment (a name set to undefined is left out).
function startDemo({ databaseArgs, binary, args = [], env = {} } = {}) {
  const demo = binary ?? process.env.KAV_DEMO;
  if (!demo) throw new Error('KAV_DEMO names the demo server binary');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kav-e2e-'));
  const dbFile = path.join(dir, 'demo.db');
  const database = databaseArgs ?? ['--db', dbFile];
  const child = spawn(demo, ['--address', '127.0.0.1', '--port', '0', ...database, ...args], {
    stdio: ['ignore', 'pipe', 'inherit'],
    env: { ...process.env, KAV_ADMIN_PASSWORD: adminPassword, ...env },
  });
  const stop = () => {
    running.delete(stop);
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
    fs.rmSync(dir, { recursive: true, force: true });
  };
  running.add(stop);
  const url = new Promise((resolve, reject) => {
    let seen = '';
    child.stdout.on('data', (chunk) => {
      seen += chunk;
      const match = /listening on (https?:\/\/\S+)/.exec(seen);
      if (match) resolve(match[1]);
    });
    child.once('exit', (code) => reject(new Error(`demo server exited with ${code}: ${seen}`)));
  });
  return { url, stop, dbFile, child };
}

// The browser of a test file, launched before its first test and closed after its last; each
// test opens contexts of its own in it.
function useBrowser() {
  const shared = {};
  before(async () => {
    shared.browser = await launchBrowser();
  });
  after(async () => shared.browser?.close());
  return shared;
}

// A page in a new browser context (a session of its own) on `url`, signed in as `user` when one
// is given; closed when the test `t` ends.
async function newSession(t, browser, url, user, password = adminPassword) {
  const context = await browser.newContext();
  t.after(() => context.close());
  const page = await context.newPage();
  await page.goto(url);
  if (user) await signIn(page, user, password);
  return page;
}

// What one test works on, made for it alone so that it relies on no test before it: a demo
// server on a fresh database and a session on it (see newSession); both go when the test ends.
async function startTest(t, browser, { user, password, databaseArgs } = {}) {
  const server = startDemo({ databaseArgs });
  t.after(() => server.stop());
  const url = await server.url;
  const page = await newSession(t, browser, url, user, password);
  return { server, url, page };
}

// In the page: how many of its posts are under way, an answer counting until the task that
// applies it has run (a post it starts at once, the next in the queue, is counted before).
function countPostsUnderWay() {
  const send = window.fetch;
  window.kavPostsUnderWay = 0;
  window.fetch = async (...args) => {
    window.kavPostsUnderWay += 1;
    const settled = () => setTimeout(() => { window.kavPostsUnderWay -= 1; });
    try {
      const response = await send(...args);
      for (const read of ['json', 'text']) {
        const body = response[read].bind(response);
        response[read] = () => body().finally(settled);
      }
      return response;
    } catch (e) {
      settled();
      throw e;
    }
  };
}

// Until the page has no post under way and none waiting (the page's own queue sends the next
// one as soon as an answer is applied). A frame goes by first: a scroll made just before is
// reported, and may post, at the next frame.
async function postsDone(page) {
  const counted = await page.evaluate(
    () => new Promise((resolve) => requestAnimationFrame(() => resolve(window.kavPostsUnderWay !== undefined))));
  if (!counted) throw new Error('the page does not count its posts: open it in a browser from launchBrowser');
  await page.waitForFunction(() => window.kavPostsUnderWay === 0);
}

// Events the page sends by itself, as the user folds, scrolls, switches tabs or types.
const backgroundEvents = new Set(['OnTreeFold', 'OnTreeScroll', 'OnShowPage', 'OnAsyncKeyUp']);

// Runs `action` (a click, a key) and resolves with the server's answer to the event it posts once
// the page shows that answer. The pages share ids (btBack, tvUsers...), so an element is no sign
// that the next page is there; every answer carries a sequence number one higher, whole page or
// patch. `event` names the event to wait for; by default the first one the user sent.
async function answerOf(page, action, { event } = {}) {
  // A page closed before its post goes out (a browser closed under a queued event) ends the
  // wait; nothing else would, and a test would be left pending on an empty event loop.
  const sent = new Promise((resolve, reject) => {
    const closed = () => reject(new Error('the page closed before its post was sent'));
    const listener = (request) => {
      if (request.method() !== 'POST') return;
      const name = new URLSearchParams(request.postData() ?? '').get('IW_Event');
      if (event ? name !== event : backgroundEvents.has(name)) return;
      page.off('request', listener);
      page.off('close', closed);
      resolve(request);
    };
    page.on('request', listener);
    page.once('close', closed);
  });
  sent.catch(() => {});
  await action();
  const response = await (await sent).response();
  if (response?.status() !== 200) return response;
  const answer = await response.json();
  const seq = Number(answer.seq ?? /data-iw-seq="(\d+)"/.exec(answer.page)[1]);
  // At or past it: an event queued behind may be answered as well.
  await page.waitForFunction((s) => Number(document.getElementById('IW_Page')?.dataset.iwSeq) >= s, seq);
  return response;
}

// Clicks `selector` and resolves once the page shows the answer of that click.
function clickAndWait(page, selector) {
  return answerOf(page, () => page.click(selector));
}

// Signs in on the demo's first page and waits for the home page.
async function signIn(page, userName, password) {
  await page.fill('#edUserName', userName);
  await page.fill('#edPassword', password);
  await clickAndWait(page, '#btSignIn');
  await page.waitForSelector('#btSignOut');
}

// From a fresh session: signs in as the first administrator and opens the control samples.
async function openSamples(page, url) {
  await page.goto(url);
  await signIn(page, 'admin', adminPassword);
  await clickAndWait(page, '#btSamples');
  await page.waitForSelector('#btHello');
}

// The item of `tree` whose caption reads `key`: a top-level item, or one under `parent`.
function treeItem(page, tree, key, parent) {
  const scope = parent ? treeItem(page, tree, parent).locator(':scope > ul') : page.locator(`#${tree}`);
  const caption = page.locator(':scope > a', {
    hasText: new RegExp(`^${key.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`),
  });
  return scope.locator('li').filter({ has: caption }).first();
}

// Unfolds (or folds) an item by a click on its fold marker; an unfold waits for the children,
// which come from the server.
async function toggleTreeItem(item) {
  const unfolding = await item.evaluate((e) => e.classList.contains('iw-f'));
  await item.click({ position: { x: 6, y: 9 } });
  if (unfolding) await item.locator(':scope > ul > li').first().waitFor();
}

// Unfolds the item of `tree` whose caption reads `key` once it has children, unless it shows
// them already. An answer under way may unfold it as well (a grant shows what it added), and a
// click before it lands would fold it again: the page's posts end first.
async function unfoldTreeItem(page, tree, key, parent) {
  const item = treeItem(page, tree, key, parent);
  await item.and(page.locator('li.iw-f, li.iw-u')).waitFor();
  await postsDone(page);
  if (await item.evaluate((e) => e.classList.contains('iw-f'))) await toggleTreeItem(item);
  await item.locator(':scope > ul > li').first().waitFor();
}

// Clicks that item (unfolding its parent first) and waits for the answer, which selects it.
async function selectTreeItem(page, tree, key, parent) {
  if (parent) {
    const folded = treeItem(page, tree, parent);
    if (await folded.evaluate((e) => e.classList.contains('iw-f'))) await toggleTreeItem(folded);
  }
  await answerOf(page, () => treeItem(page, tree, key, parent).locator(':scope > a').click());
  await treeItem(page, tree, key, parent).and(page.locator('[aria-selected=true]')).waitFor();
}

// Rows of an SQL query on the demo's database, read with the sqlite3 command-line program.
function queryDatabase(dbFile, sql) {
  const { execFileSync } = require('node:child_process');
  const out = execFileSync('sqlite3', ['-separator', '|', dbFile, sql], { encoding: 'utf8' });
  return out.split('\n').filter((line) => line.length > 0);
}

// `args` are more of Chromium's switches. Every page it opens counts its posts (see postsDone).
async function launchBrowser(args = []) {
  const browser = await chromium.launch({ executablePath: findOnPath('chromium'), headless: true, args });
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async (options) => {
    const context = await newContext(options);
    await context.addInitScript(countPostsUnderWay);
    return context;
  };
  const newPage = browser.newPage.bind(browser);
  browser.newPage = async (options) => {
    const page = await newPage(options);
    await page.addInitScript(countPostsUnderWay);
    return page;
  };
  return browser;
}

// A folder for this test file's screenshots, under the build tree.
function outputDir(testFile) {
  const root = process.env.KAV_E2E_OUTPUT || path.join(os.tmpdir(), 'kav-e2e-output');
  const dir = path.join(root, path.basename(testFile, '.test.js'));
  fs.mkdirSync(dir, { recursive: true });
  return dir;
}

// Waits until the element's text is exactly `text`.
async function waitForText(page, selector, text) {
  await page.waitForFunction(
    ([sel, want]) => document.querySelector(sel)?.textContent === want,
    [selector, text],
    { timeout: 10000 },
  );
}

module.exports = {
  adminPassword,
  startDemo,
  startTest,
  newSession,
  useBrowser,
  launchBrowser,
  outputDir,
  waitForText,
  answerOf,
  clickAndWait,
  postsDone,
  signIn,
  openSamples,
  treeItem,
  toggleTreeItem,
  unfoldTreeItem,
  selectTreeItem,
  queryDatabase,
};
