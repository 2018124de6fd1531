// The sample form read from its definition: a data-aware edit and check box writing their
// fields, the page drawn as given, the veil while loading and while a submit runs, screenshots
// with every kind of control. Each test works on a demo server and a session of its own.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const {
  startTest, useBrowser, outputDir, waitForText, openSamples, toggleTreeItem, clickAndWait,
} = require('./harness');

const shared = useBrowser();
let page;

// The sample data form in a session of the test's own.
async function openDataForm(t) {
  const started = await startTest(t, shared.browser);
  page = started.page;
  await openSamples(page, started.url);
  await clickAndWait(page, '#btData');
  await page.waitForSelector('#edUserName');
}

const style = (selector, property) =>
  page.$eval(selector, (e, p) => getComputedStyle(e)[p], property);

test('the data-aware controls write their fields before the handler runs', async (t) => {
  await openDataForm(t);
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

test('positions, fonts, colours and states are drawn as given', async (t) => {
  await openDataForm(t);
  assert.equal(await style('#IWRegion2', 'backgroundColor'), 'rgb(213, 228, 248)');
  const title = await page.$eval('#lbFormPolicy', (e) => e.getBoundingClientRect());
  assert.deepEqual([title.left, title.top], [34, 7]);
  assert.equal(await style('#lbFormPolicy', 'fontWeight'), '700');
  assert.match(await style('#lbFormPolicy', 'fontFamily'), /^Tahoma, sans-serif$/);
  assert.equal(await style('#lbFormPolicy', 'fontSize'), '13.3333px');  // 10pt
  // Inside its region, which starts 32 pixels down.
  const edit = await page.$eval('#edUserName', (e) => e.getBoundingClientRect());
  assert.deepEqual([edit.left, edit.top, edit.width, edit.height], [140, 48, 200, 22]);
  assert.equal(await page.isDisabled('#btLocked'), true);
  assert.equal(await page.isEnabled('#cbOK'), true);
});

test('the veil covers the page until it is loaded and while a submit runs', async (t) => {
  await openDataForm(t);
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
  await waitForText(page, '#lbAccessCount', '1');
  assert.equal(await veiled(), false);
  await page.unroute('**/*');
});

test('screenshots of the sample form with a subtree unfolded and on its second tab', async (t) => {
  await openDataForm(t);
  await toggleTreeItem(page.locator('#tvGroups-0'));
  await page.waitForSelector('#tvGroups-1', { state: 'visible' });
  const dir = outputDir(__filename);
  await page.screenshot({ path: path.join(dir, 'data-form.png'), fullPage: true });
  await page.click('#tabRights [data-iw-tab="1"]');
  await page.waitForSelector('#rgKind', { state: 'visible' });
  await page.screenshot({ path: path.join(dir, 'data-form-kind.png'), fullPage: true });
  for (const name of ['data-form.png', 'data-form-kind.png'])
    assert.ok(fs.statSync(path.join(dir, name)).size > 1000);
});
