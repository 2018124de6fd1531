// Guessing a password on the sign-in page meets a growing delay, and says so.
'use strict';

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
  const attempt = async (expected) => {
    await page.fill('#edUserName', 'ann');
    await page.fill('#edPassword', 'a guess');
    // The same message twice changes nothing on the page: wait for the answer itself.
    const answered = page.waitForResponse((r) => r.request().method() === 'POST');
    await page.click('#btSignIn');
    await answered;
    await h.waitForText(page, '#lbMessage', expected);
  };
  for (let i = 0; i < 4; i++) await attempt('The user name or the password is not right.');
  await attempt('Too many attempts. Try again in 1 second.');
});
