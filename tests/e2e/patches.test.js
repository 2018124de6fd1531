// Partial page updates in a real browser: a random run of clicks, folds, scrolls and key-ups
// leaves the page as a fresh load shows it, a slow network loses nothing, a key-up enables a
// button without a page load, and fast typing with a click at once loses neither. Each test
// works on a demo server and a session of its own.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const h = require('./harness');

const { startTest, useBrowser, waitForText, openSamples, clickAndWait, postsDone } = h;

const shared = useBrowser();
let page;

// The partial-updates sample in a session of the test's own.
async function openPatches(t) {
  const started = await startTest(t, shared.browser);
  page = started.page;
  await openSamples(page, started.url);
  await clickAndWait(page, '#btPatches');
  await page.waitForSelector('#tvItems');
}

// Until the page's queue has run dry, as the page itself counts its posts: a quiet spell seen
// from outside says nothing on a loaded machine.
const idle = () => postsDone(page);

// The page element as text: attributes sorted, inputs with what they show; the sequence
// number, the token (masked anew in every answer) and an error box (a refused event's) left out.
function snapshot() {
  return page.evaluate(() => {
    const walk = (node) => {
      if (node.nodeType === Node.TEXT_NODE) return node.textContent;
      if (node.nodeType !== Node.ELEMENT_NODE || node.id === 'IW_Error') return '';
      const attrs = node.getAttributeNames().filter((a) => a !== 'data-iw-seq' && a !== 'data-iw-token').sort()
        .map((a) => `${a}="${node.getAttribute(a)}"`);
      if (node.tagName === 'INPUT') attrs.push(`value:${node.value}`, `checked:${node.checked}`);
      return `<${node.tagName} ${attrs.join(' ')}>${[...node.childNodes].map(walk).join('')}</>`;
    };
    return walk(document.getElementById('IW_Page'));
  });
}

// Clicks through the page script, as a user faster than the answers would.
const click = (selector) => page.evaluate((s) => document.querySelector(s)?.click(), selector);
// Likewise on a tree item's fold marker.
const toggle = (selector) => page.evaluate((s) => {
  const item = document.querySelector(s);
  const box = item?.getBoundingClientRect();
  item?.dispatchEvent(new MouseEvent('click', { bubbles: true, clientX: box.left + 6, clientY: box.top + 9 }));
}, selector);

test('on a slow network no click, fold or typed letter is lost', async (t) => {
  await openPatches(t);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: 400, downloadThroughput: 64 * 1024, uploadThroughput: 32 * 1024,
  });
  const counted = Number((await page.textContent('#lbCount')).match(/\d+/)[0]);
  await page.fill('#edName', '');
  await page.locator('#edName').pressSequentially('slow net');
  await click('#btCount');
  const folding = await page.$$eval('#tvItems li.iw-f', (items) => items.map((i) => i.id));
  await toggle(`#${folding[0]}`);
  await page.locator('#edName').pressSequentially('!');
  await click('#btCount');
  await waitForText(page, '#lbCount', `Counted ${counted + 2}.`);
  await waitForText(page, '#lbTyped', 'Typed slow net!.');
  await page.locator(`#${folding[0]} > ul > li`).first().waitFor();
  await idle();
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1,
  });
  await page.reload();
  assert.equal(await page.inputValue('#edName'), 'slow net!');
  assert.equal(await page.locator(`#${folding[0]} > ul > li`).count() > 0, true);
});

// Waiting behind a held click, a fold and a scroll of the same tree are two events: neither may
// stand in for the other, in either order. Row 40 is given a child and folded, so only the server
// can show its child again; the scroll to the end asks for the last rows.
test('a fold and a scroll of one tree waiting in the queue both reach the server', async (t) => {
  let row40;
  const scroll = () => page.locator('#tvItems').evaluate((e) => {
    e.scrollTop = e.scrollHeight;  // the window that comes still holds Row 40
    e.dispatchEvent(new Event('scroll'));  // at once, not at the next frame
  });
  const fold = () => toggle(`#${row40}`);
  for (const [label, order] of [['scroll, then fold', [scroll, fold]], ['fold, then scroll', [fold, scroll]]]) {
    await openPatches(t);
    row40 = await h.treeItem(page, 'tvItems', 'Row 40').getAttribute('id');
    await h.answerOf(page, () => click(`#${row40} > a`));  // selected, without scrolling to it
    await page.locator('#edName').fill('');
    await page.locator('#edName').pressSequentially('Kid');
    await page.waitForSelector('#btAdd:not([disabled])');
    await h.clickAndWait(page, '#btAdd');
    if (await page.locator(`#${row40}`).evaluate((e) => e.classList.contains('iw-u'))) await toggle(`#${row40}`);
    await idle();
    assert.equal(await h.treeItem(page, 'tvItems', 'Row 80').count(), 0, `${label}: beyond the window at first`);

    let release;
    const held = new Promise((resolve) => (release = resolve));
    await page.route('**/*', async (route) => {
      if (route.request().method() === 'POST') await held;
      await route.continue();
    });
    await click('#btCount');
    for (const step of order) await step();
    release();
    await idle();
    await page.unroute('**/*');
    assert.equal(await h.treeItem(page, 'tvItems', 'Row 80').count(), 1, `${label}: the scroll came`);
    assert.equal(await h.treeItem(page, 'tvItems', 'Kid', 'Row 40').count(), 1, `${label}: the fold came`);
  }
});

// An answer on its way speaks of the children of an item the user folds before it comes: it
// must neither break the page (a reload) nor, when the item is unfolded again, leave it empty.
test('folding an item while an answer about its children is on the way leaves the page whole', async (t) => {
  for (const unfoldAgain of [false, true]) {
    await openPatches(t);
    const parent = await page.$eval('#tvItems li.iw-f', (item) => item.id);
    await toggle(`#${parent}`);
    const child = page.locator(`#${parent} > ul > li`).first();
    await child.waitFor();
    await idle();
    await page.evaluate(() => { window.kavStillHere = true; });

    let release;
    const held = new Promise((resolve) => (release = resolve));
    await page.route('**/*', async (route) => {
      if (route.request().method() === 'POST') await held;
      await route.continue();
    });
    await click(`#${await child.getAttribute('id')} > a`);
    await toggle(`#${parent}`);
    if (unfoldAgain) await toggle(`#${parent}`);
    release();
    await idle();
    await page.unroute('**/*');
    const label = unfoldAgain ? 'folded and unfolded' : 'folded';
    assert.equal(await page.evaluate(() => window.kavStillHere), true, `${label}: no reload`);
    assert.equal(await page.locator(`#${parent} > ul > li`).count() > 0, unfoldAgain, `${label}: children`);
    const patched = await snapshot();
    await page.reload();
    await page.waitForSelector('#tvItems');
    assert.equal(patched, await snapshot(), label);
  }
});

test('after random clicks, folds, scrolls and key-ups the patched page equals a fresh load', async (t) => {
  await openPatches(t);
  let seed = Number(process.env.KAV_E2E_SEED) || Date.now() % 100000;
  const random = (n) => {
    seed = (seed * 16807) % 2147483647;
    return seed % n;
  };
  const startSeed = seed;
  const actions = [
    async () => {
      const labels = await page.$$eval('#tvItems li', (items) => items.map((i) => i.id));
      if (labels.length) await click(`#${labels[random(labels.length)]} > a`);
    },
    () => page.locator('#tvItems').evaluate((e, at) => { e.scrollTop = at * e.scrollHeight; }, random(100) / 100),
    async () => {
      const folding = await page.$$eval('#tvItems li.iw-f, #tvItems li.iw-u', (items) => items.map((i) => i.id));
      if (folding.length) await toggle(`#${folding[random(folding.length)]}`);
    },
    () => page.locator('#edName').pressSequentially('abc&<'[random(5)]),
    () => page.locator('#edName').press('Backspace'),
    () => click('#btAdd'),
    () => click('#btDelete'),
    () => click('#btToggle'),
    () => click('#btCount'),
  ];
  for (let i = 0; i < 40; ++i) {
    await actions[random(actions.length)]();
    if (random(4) === 0) await idle();
  }
  await idle();
  const patched = await snapshot();
  await page.reload();
  await page.waitForSelector('#tvItems');
  assert.equal(patched, await snapshot(), `seed ${startSeed}`);
});

test('a key-up enables a button without a page load and keeps the edit being typed in', async (t) => {
  await openPatches(t);
  await page.fill('#edName', '');
  await page.locator('#edName').press('Backspace');
  await page.waitForSelector('#btAdd[disabled]');
  await page.evaluate(() => {
    window.kavEdit = document.getElementById('edName');
  });
  await page.locator('#edName').pressSequentially('Grace');
  await page.waitForSelector('#btAdd:not([disabled])');
  await waitForText(page, '#lbTyped', 'Typed Grace.');
  assert.equal(await page.evaluate(() => window.kavEdit === document.getElementById('edName')), true);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'edName');
  assert.equal(await page.inputValue('#edName'), 'Grace');
});

test('typing fast and clicking at once loses neither the click nor the last key-up', async (t) => {
  await openPatches(t);
  const counted = Number((await page.textContent('#lbCount')).match(/\d+/)[0]);
  await page.fill('#edName', '');
  await page.locator('#edName').pressSequentially('quick brown fox');
  await click('#btCount');
  await waitForText(page, '#lbCount', `Counted ${counted + 1}.`);
  await waitForText(page, '#lbTyped', 'Typed quick brown fox.');
  await idle();
  await page.reload();
  assert.equal(await page.inputValue('#edName'), 'quick brown fox');
});
