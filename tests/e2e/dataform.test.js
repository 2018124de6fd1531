// The sample form read from its definition: a data-aware edit and check box writing their
// fields, the page drawn as given, the veil while loading and while a submit runs, a screenshot.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, test } = require('node:test');
const { startDemo, launchBrowser, outputDir, waitForText } = require('./harness');

let server;
let browser;
let page;

before(async () => {
  server = startDemo();
  const url = await server.url;
  browser = await launchBrowser();
  page = await browser.newPage();
  await page.goto(url);
  await page.click('#btData');
  await page.waitForSelector('#edUserName');
});

after(async () => {
  await browser?.close();
  server?.stop();
});

const style = (selector, property) =>
  page.$eval(selector, (e, p) => getComputedStyle(e)[p], property);

test('the data-aware controls write their fields before the handler runs', async () => {
  assert.equal(await page.inputValue('#edUserName'), 'ann');
  assert.equal(await page.inputValue('#edPassword'), '');
  assert.equal(await page.isChecked('input[name=cbEnabled]'), true);
  await page.fill('#edUserName', 'grace <i>');
  await page.fill('#edPassword', 'typed secret');
  await page.uncheck('input[name=cbEnabled]');
  await page.click('#cbOK');
  await waitForText(page, '#lbSaved', 'Saved grace <i>, disabled, a new password typed');
  assert.equal(await page.inputValue('#edUserName'), 'grace <i>');
  assert.equal(await page.inputValue('#edPassword'), '');
  assert.equal(await page.isChecked('input[name=cbEnabled]'), false);
  assert.equal(await page.textContent('#lbAccessCount'), '1');
  assert.ok(!(await page.content()).includes('typed secret'));

  await page.check('input[name=cbEnabled]');
  await page.click('#cbOK');
  await waitForText(page, '#lbSaved', 'Saved grace <i>, enabled');
  assert.equal(await page.textContent('#lbAccessCount'), '2');
});

test('positions, fonts, colours and states are drawn as given', async () => {
  assert.equal(await style('#IWRegion2', 'backgroundColor'), 'rgb(213, 228, 248)');
  const title = await page.$eval('#lbFormPolicy', (e) => e.getBoundingClientRect());
  assert.deepEqual([title.left, title.top], [12, 7]);
  assert.equal(await style('#lbFormPolicy', 'fontWeight'), '700');
  assert.match(await style('#lbFormPolicy', 'fontFamily'), /^Tahoma, sans-serif$/);
  assert.equal(await style('#lbFormPolicy', 'fontSize'), '13.3333px');  // 10pt
  // Inside its region, which starts 32 pixels down.
  const edit = await page.$eval('#edUserName', (e) => e.getBoundingClientRect());
  assert.deepEqual([edit.left, edit.top, edit.width, edit.height], [140, 48, 200, 22]);
  assert.equal(await page.isDisabled('#btLocked'), true);
  assert.equal(await page.isEnabled('#cbOK'), true);
});

test('the veil covers the page until it is loaded and while a submit runs', async () => {
  const veiled = () => page.$eval('#IW_Veil', (e) => getComputedStyle(e).display === 'block');
  let releaseScript;
  const scriptHeld = new Promise((resolve) => (releaseScript = resolve));
  await page.route('**/iw/client.js', async (route) => {
    await scriptHeld;
    await route.continue();
  });
  const reloaded = page.reload();
  await page.waitForSelector('#IW_Veil', { state: 'attached' });
  assert.equal(await veiled(), true);
  releaseScript();
  await reloaded;
  await page.waitForFunction(() => !document.body.classList.contains('iw-loading'));
  assert.equal(await veiled(), false);
  await page.unroute('**/iw/client.js');

  let releasePost;
  const postHeld = new Promise((resolve) => (releasePost = resolve));
  await page.route('**/*', async (route) => {
    if (route.request().method() === 'POST') await postHeld;
    await route.continue();
  });
  await page.click('#cbOK');
  await page.waitForFunction(() => document.body.classList.contains('iw-busy'));
  assert.equal(await veiled(), true);
  releasePost();
  await waitForText(page, '#lbAccessCount', '3');
  assert.equal(await veiled(), false);
  await page.unroute('**/*');
});

test('a screenshot of the sample form', async () => {
  const file = path.join(outputDir(__filename), 'data-form.png');
  await page.screenshot({ path: file, fullPage: true });
  assert.ok(fs.statSync(file).size > 1000);
});
