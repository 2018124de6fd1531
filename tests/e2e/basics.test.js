// The first browser tests: a click, a confirm dismissed and accepted, a released form, a
// handler's error, a screenshot. Each test works on a demo server and a session of its own.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const h = require('./harness');

const shared = h.useBrowser();

// The control samples in a session of the test's own; `posts` counts what the page posted.
async function samples(t) {
  const { url, page } = await h.startTest(t, shared.browser);
  const posted = { count: 0 };
  page.on('request', (r) => {
    if (r.method() === 'POST') posted.count += 1;
  });
  await h.openSamples(page, url);
  return { page, posted };
}

async function greet(page, name) {
  await page.fill('#edName', name);
  await page.click('#btHello');
  await h.waitForText(page, '#lbGreeting', `Hello, ${name}!`);
}

test('a click runs the handler with the typed value', async (t) => {
  const { page } = await samples(t);
  await greet(page, 'Ann <b>');
  assert.equal(await page.locator('#lbGreeting b').count(), 0);
});

test('a dismissed confirm posts nothing, an accepted one posts the click', async (t) => {
  const { page, posted } = await samples(t);
  await greet(page, 'Ann <b>');
  const before = posted.count;
  const asked = new Promise((resolve) => {
    page.once('dialog', async (d) => {
      resolve(d.message());
      await d.dismiss();
    });
  });
  await page.click('#btDelete');
  assert.equal(await asked, 'Are you sure you want to delete the greeting?');
  // A stray post would be under way or queued now: once the page's posts end, none was made.
  await h.postsDone(page);
  assert.equal(posted.count, before);
  assert.equal(await page.textContent('#lbGreeting'), 'Hello, Ann <b>!');

  page.once('dialog', (d) => d.accept());
  await page.click('#btDelete');
  await h.waitForText(page, '#lbGreeting', 'Greeting deleted.');
  assert.equal(posted.count, before + 1);
});

test('releasing a form shows the previous one again', async (t) => {
  const { page } = await samples(t);
  await page.fill('#edName', 'Ann <b>');
  await h.clickAndWait(page, '#btDetails');
  assert.equal(await page.title(), 'Details');
  assert.equal(await page.textContent('#lbWho'), 'Name given: Ann <b>');
  // Both pages have a Back button: only the answer tells that the samples page is back.
  await h.clickAndWait(page, '#btBack');
  assert.equal(await page.title(), 'Demo');
  assert.equal(await page.inputValue('#edName'), 'Ann <b>');
});

test("a handler's error is shown above the page, which stays live", async (t) => {
  const { page } = await samples(t);
  await page.click('#btFail');
  await h.waitForText(page, '#IW_Error', 'The <b>Fail</b> button failed & said so');
  assert.equal(await page.locator('#IW_Error b').count(), 0);
  await greet(page, 'Bo');
  assert.equal(await page.locator('#IW_Error').count(), 0);
});

test('a reload shows the same form', async (t) => {
  const { page } = await samples(t);
  await greet(page, 'Bo');
  await page.reload();
  await page.waitForSelector('#btHello');
  assert.equal(await page.textContent('#lbGreeting'), 'Hello, Bo!');
});

test('a screenshot is saved under the output folder', async (t) => {
  const { page } = await samples(t);
  const file = path.join(h.outputDir(__filename), 'main-form.png');
  await page.screenshot({ path: file, fullPage: true });
  assert.ok(fs.statSync(file).size > 1000);
});
