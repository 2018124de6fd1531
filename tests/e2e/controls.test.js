// The tree view, the tab control and the radio group in a real browser: item clicks, folding
// at once with the children from the server, a tab page fetched once, the shown tab and the
// folds surviving a reload, radio clicks. Each test works on a demo server and a session of its
// own.
'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const { test } = require('node:test');
const {
  startTest, useBrowser, outputDir, waitForText, openSamples, toggleTreeItem, clickAndWait,
} = require('./harness');

const shared = useBrowser();
let page;
let posts = 0;

// The controls sample in a session of the test's own.
async function openControls(t) {
  const started = await startTest(t, shared.browser);
  page = started.page;
  posts = 0;
  page.on('request', (r) => {
    if (r.method() === 'POST') posts += 1;
  });
  await openSamples(page, started.url);
  await clickAndWait(page, '#btControls');
  await page.waitForSelector('#tvUsers');
}

const caption = (id) => page.locator(`#${id} > a`);

test('a click on a tree item reports that item to the server', async (t) => {
  await openControls(t);
  assert.equal(await caption('tvUsers-3').textContent(), 'Bob & Co');
  await caption('tvUsers-5').click();
  await waitForText(page, '#lbClicked', 'Clicked item 5');
  assert.equal(await caption('tvUsers-5').evaluate((e) => getComputedStyle(e).color), 'rgb(255, 0, 0)');
});

test('folding shows at once, the children come from the server, and the fold survives a reload', async (t) => {
  await openControls(t);
  const before = posts;
  const read = caption('tvUsers-1');
  assert.equal(await read.count(), 0);  // a folded item's children are not sent
  await toggleTreeItem(page.locator('#tvUsers-0'));
  assert.equal(await read.isVisible(), true);
  assert.equal(await page.locator('#tvUsers-4').count(), 0);  // Bob's stays folded
  assert.equal(posts, before + 1);

  await read.click();
  await waitForText(page, '#lbClicked', 'Clicked item 1');
  assert.equal(await caption('tvUsers-1').isVisible(), true);
  await page.reload();
  await read.waitFor();
  await toggleTreeItem(page.locator('#tvUsers-0'));
  assert.equal(await read.count(), 0);
});

test('a tab page shown for the first time comes from the server once, and a reload shows the tab the user was on', async (t) => {
  await openControls(t);
  const choices = page.locator('#tabControls [data-iw-tab="1"]');
  assert.equal(await page.locator('#rgColour').count(), 0);
  const before = posts;
  await choices.click();
  await page.waitForSelector('#rgColour', { state: 'visible' });
  assert.equal(await page.isVisible('#tvUsers'), false);
  assert.equal(await choices.evaluate((e) => getComputedStyle(e).backgroundColor), 'rgb(119, 152, 196)');
  assert.equal(posts, before + 1);
  await page.click('#tabControls [data-iw-tab="0"]');
  await choices.click();
  assert.equal(await page.isVisible('#rgColour'), true);
  assert.equal(posts, before + 1);

  await page.click('#btCount');
  await waitForText(page, '#lbCount', 'Counted 1.');
  await page.reload();
  await page.waitForSelector('#rgColour', { state: 'visible' });
  assert.equal(await page.isVisible('#tvUsers'), false);
  assert.equal(await page.textContent('#lbCount'), 'Counted 1.');
});

test('a radio click posts the chosen item', async (t) => {
  await openControls(t);
  await page.click('#tabControls [data-iw-tab="1"]');
  await page.click('#rgColour input[value="1"]');
  await waitForText(page, '#lbColour', 'Colour 1 chosen.');
  assert.equal(await page.isChecked('#rgColour input[value="1"]'), true);
  await page.click('#rgColour label:nth-of-type(3)');  // the caption, an image and text
  await waitForText(page, '#lbColour', 'Colour 2 chosen.');
  assert.equal(await page.locator('#rgColour label:nth-of-type(3) img').count(), 1);
});

test('a screenshot of the controls page', async (t) => {
  await openControls(t);
  await page.click('#tabControls [data-iw-tab="0"]');
  await toggleTreeItem(page.locator('#tvUsers-0'));
  await page.screenshot({ path: path.join(outputDir(__filename), 'controls.png'), fullPage: true });
});
