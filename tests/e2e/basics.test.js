// The first browser tests: a click, a confirm dismissed and accepted, a released form, a
// handler's error, a screenshot.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, test } = require('node:test');
const { startDemo, launchBrowser, outputDir, waitForText, openSamples } = require('./harness');

let server;
let browser;
let page;
let posts = 0;

before(async () => {
  server = startDemo();
  const url = await server.url;
  browser = await launchBrowser();
  page = await browser.newPage();
  page.on('request', (r) => {
    if (r.method() === 'POST') posts += 1;
  });
  await openSamples(page, url);
});

after(async () => {
  await browser?.close();
  server?.stop();
});

test('a click runs the handler with the typed value', async () => {
  await page.fill('#edName', 'Ann <b>');
  await page.click('#btHello');
  await waitForText(page, '#lbGreeting', 'Hello, Ann <b>!');
  assert.equal(await page.locator('#lbGreeting b').count(), 0);
});

test('a dismissed confirm posts nothing, an accepted one posts the click', async () => {
  const before = posts;
  const asked = new Promise((resolve) => {
    page.once('dialog', async (d) => {
      resolve(d.message());
      await d.dismiss();
    });
  });
  await page.click('#btDelete');
  assert.equal(await asked, 'Are you sure you want to delete the greeting?');
  // Give a stray post the time to leave, then check none did.
  await page.waitForTimeout(300);
  assert.equal(posts, before);
  assert.equal(await page.textContent('#lbGreeting'), 'Hello, Ann <b>!');

  page.once('dialog', (d) => d.accept());
  await page.click('#btDelete');
  await waitForText(page, '#lbGreeting', 'Greeting deleted.');
  assert.equal(posts, before + 1);
});

test('releasing a form shows the previous one again', async () => {
  await page.click('#btDetails');
  await page.waitForSelector('#btBack');
  assert.equal(await page.title(), 'Details');
  assert.equal(await page.textContent('#lbWho'), 'Name given: Ann <b>');
  await page.click('#btBack');
  await page.waitForSelector('#btHello');
  assert.equal(await page.title(), 'Demo');
  assert.equal(await page.inputValue('#edName'), 'Ann <b>');
});

test("a handler's error is shown above the page, which stays live", async () => {
  await page.click('#btFail');
  await waitForText(page, '#IW_Error', 'The <b>Fail</b> button failed & said so');
  assert.equal(await page.locator('#IW_Error b').count(), 0);
  await page.fill('#edName', 'Bo');
  await page.click('#btHello');
  await waitForText(page, '#lbGreeting', 'Hello, Bo!');
  assert.equal(await page.locator('#IW_Error').count(), 0);
});

test('a reload shows the same form', async () => {
  await page.reload();
  await page.waitForSelector('#btHello');
  assert.equal(await page.textContent('#lbGreeting'), 'Hello, Bo!');
});

test('a screenshot is saved under the output folder', async () => {
  const file = path.join(outputDir(__filename), 'main-form.png');
  await page.screenshot({ path: file, fullPage: true });
  assert.ok(fs.statSync(file).size > 1000);
});
