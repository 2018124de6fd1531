// What the browser tests check on every page and state the demo reaches: axe-core finds
// nothing, no control's content spills out of its box, and no button's caption out of its
// padding.
'use strict';

const assert = require('node:assert/strict');
const { AxeBuilder } = require('@axe-core/playwright');

const axeTags = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'];
// Colours the pages are given exactly, kept as given; only these elements skip the contrast
// rule, every other rule still looks at them.
const givenColours = [
  '.iw-tab-active', // the active tab: white on RGB 119, 152, 196 (2.96:1)
  '#lbWarning', // the designer's red warning (3.99:1)
];

// Every violation axe reports on the page as it is now, as "rule: element" lines.
async function violations(page) {
  await page.waitForFunction(() => !document.body.classList.contains('iw-busy'));
  const all = await new AxeBuilder({ page }).withTags(axeTags).disableRules(['color-contrast']).analyze();
  let contrast = new AxeBuilder({ page }).withRules(['color-contrast']);
  for (const selector of givenColours) contrast = contrast.exclude(selector);
  const found = [...all.violations, ...(await contrast.analyze()).violations];
  return found.flatMap((v) => v.nodes.map((n) => `${v.id}: ${n.target.join(' ')}`));
}

// The controls whose content is larger than their box (trees scroll, so their items are theirs),
// and tab pages that cover their frame.
function overflowing(page) {
  return page.evaluate(() => {
    const spilling = [...document.querySelectorAll('.iw-form [id]')]
      .filter((e) => e.checkVisibility() && !e.closest('[data-iw-tree]'))
      .filter((e) => e.scrollWidth > e.clientWidth || e.scrollHeight > e.clientHeight)
      .map((e) => `${e.id}: ${e.clientWidth}x${e.clientHeight} holds ${e.scrollWidth}x${e.scrollHeight}`);
    const overFrames = [...document.querySelectorAll('.iw-tab-page')].filter((p) => p.checkVisibility())
      .filter((p) => p.offsetWidth > p.parentElement.clientWidth || p.offsetHeight > p.parentElement.clientHeight)
      .map((p) => `${p.id}: over its frame`);
    return [...spilling, ...overFrames];
  });
}

// The buttons whose caption does not fit inside their padding. A button clips what spills over
// and its scroll size often hides it, so the caption's own width is measured too.
function clippedButtons(page) {
  return page.evaluate(() => [...document.querySelectorAll('button')].filter((b) => b.checkVisibility())
    .map((b) => {
      const style = getComputedStyle(b);
      const room = b.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      const caption = document.createRange();
      caption.selectNodeContents(b);
      return { b, room, width: caption.getBoundingClientRect().width };
    })
    .filter(({ b, room, width }) => b.scrollWidth > b.clientWidth || width > room + 0.5)
    .map(({ b, room, width }) => `${b.id} "${b.textContent}": ${width.toFixed(1)} px in ${room} px`));
}

async function expectClean(page, state) {
  assert.deepEqual(await violations(page), [], `axe on ${state}`);
  assert.deepEqual(await overflowing(page), [], `overflow on ${state}`);
  assert.deepEqual(await clippedButtons(page), [], `clipped buttons on ${state}`);
}

async function show(page, selector, waitFor) {
  await page.click(selector);
  await page.waitForSelector(waitFor);
}

module.exports = { expectClean, show };
