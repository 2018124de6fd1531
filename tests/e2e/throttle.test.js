// Guessing a password on the sign-in page meets a growing delay, and says so.
'use strict';

const assert = require('node:assert/strict');
const { after, before, test } = require('node:test');
const h = require('./harness');

let server;
let browser;
let page;

before(async () => {
  server = h.startDemo();
  const url = await server.url;
  browser = await h.launchBrowser();
  page = await browser.newPage();
  await page.goto(url);
});

after(async () => {
  await browser?.close();
  server?.stop();
});

test('repeated wrong passwords for an account are answered with the time to wait', async () => {
  // Whether the message shows `pattern` once the answer is applied.
  const attempt = async (pattern) => {
    await page.fill('#edUserName', 'ann');
    await page.fill('#edPassword', 'a guess');
    const answered = page.waitForResponse((r) => r.request().method() === 'POST');
    await page.click('#btSignIn');
    await answered;
    return page
      .waitForFunction(([re]) => new RegExp(re).test(document.querySelector('#lbMessage').textContent),
        [pattern.source], { timeout: 2000 })
      .then(() => true, () => false);
  };
  for (let i = 0; i < 4; i++) assert.ok(await attempt(/^The user name or the password is not right\.$/));
  // A slow machine may let a delay pass between two tries; the next failure makes it longer.
  let throttled = false;
  for (let i = 0; i < 4 && !throttled; i++)
    throttled = await attempt(/^Too many attempts\. Try again in \d+ seconds?\.$/);
  assert.ok(throttled);
});
