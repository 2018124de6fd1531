// The example application, built from the installed packages and from the source folder,
// serves its page and signs the first administrator in.
'use strict';

const { after, before, test } = require('node:test');
const { startDemo, launchBrowser, adminPassword, waitForText } = require('../e2e/harness');

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

for (const [how, binary] of [
  ['installed package', process.env.KAV_EXAMPLE_INSTALLED],
  ['package make install gave', process.env.KAV_EXAMPLE_RELEASE],
  ['source folder', process.env.KAV_EXAMPLE_SUBDIR],
]) {
  test(`the example built from the ${how} signs in and opens the security page`, async () => {
    const server = startDemo({ binary });
    try {
      const page = await browser.newPage();
      await page.goto(await server.url);
      await page.fill('#edUserName', 'admin');
      await page.fill('#edPassword', adminPassword);
      await page.click('#btSignIn');
      await waitForText(page, '#lbStatus', 'Signed in as admin.');
      await page.click('#btSecurity');
      await page.waitForSelector('#tvUsers');
    } finally {
      server.stop();
    }
  });
}
