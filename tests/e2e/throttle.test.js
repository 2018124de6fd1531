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
  // The message the attempt's answer shows, and when the attempt was sent and answered.
  const attempt = async () => {
    await page.fill('#edUserName', 'ann');
    await page.fill('#edPassword', 'a guess');
    const sent = Date.now();
    await h.clickAndWait(page, '#btSignIn');
    return { message: await page.textContent('#lbMessage'), sent, answered: Date.now() };
  };
  const refused = 'The user name or the password is not right.';
  const throttled = /^Too many attempts\. Try again in (\d+) seconds?\.$/;
  // Three failures are free, the fourth is counted without a wait.
  let last;
  for (let i = 0; i < 4; i++) {
    last = await attempt();
    assert.equal(last.message, refused, `attempt ${i + 1}`);
  }
  // Each further failure waits longer: 1, 5, 10, then 25 seconds, counted in whole seconds on
  // the server. A try sent sooner than the wait less a second must be throttled; one sent later
  // (a loaded machine) may be checked and counted, and the next wait is longer.
  const delays = [1, 5, 10, 25];
  for (const delay of delays) {
    const next = await attempt();
    const wait = throttled.exec(next.message);
    if (wait) {
      assert.ok(Number(wait[1]) >= 1 && Number(wait[1]) <= delay, next.message);
      return;
    }
    assert.equal(next.message, refused);
    assert.ok(next.answered - last.sent >= (delay - 1) * 1000,
      `tried ${next.answered - last.sent} ms after a failure that asked for ${delay} s, and not throttled`);
    last = next;
  }
  assert.fail('never throttled');
});
