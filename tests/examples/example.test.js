// The example application, built from the installed packages and from the source folder,
// serves its page and signs the first administrator in.
'use strict';

const assert = require('node:assert/strict');
const { after, before, test } = require('node:test');
const { startDemo, launchBrowser, adminPassword, waitForText } = require('../e2e/harness');
const { totp } = require('../e2e/totp');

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

// What an anonymous visitor can try: the buttons are not shown, and posting their events by
// hand, with the page's own token, opens nothing.
const securityButtons = ['btSecurity', 'btPolicies', 'btAudit', 'btPassword', 'btSignOut'];

async function postDirectly(page, sender) {
  return page.evaluate(async (sender) => {
    const holder = document.querySelector('[data-iw-token]');
    const body = new URLSearchParams({
      IW_Form: holder.getAttribute('data-iw-form'), IW_Seq: holder.getAttribute('data-iw-seq'),
      IW_Token: holder.getAttribute('data-iw-token'), IW_Sender: sender, IW_Event: 'OnClick',
    });
    const answer = await fetch('/', { method: 'POST', body });
    return { status: answer.status, text: await answer.text() };
  }, sender);
}

test('an anonymous visitor of the example reaches no security page', async () => {
  const server = startDemo({ binary: process.env.KAV_EXAMPLE_INSTALLED });
  try {
    const page = await browser.newPage();
    await page.goto(await server.url);
    await page.waitForSelector('#btSignIn');
    for (const name of securityButtons) assert.equal(await page.isVisible(`#${name}`), false, name);
    // Whatever the server answers a post (a refusal, an error shown), no security page opens.
    for (const name of securityButtons) {
      await postDirectly(page, name);
      await page.reload();
      assert.equal(await page.title(), 'Example', name);
      await page.waitForSelector('#btSignIn');
      for (const id of ['tvUsers', 'tvPolicies', 'edCurrentPassword', 'btSignOut'])
        assert.equal(await page.$(`#${id}:visible`), null, `${name} opened ${id}`);
    }
  } finally {
    server.stop();
  }
});

test('the example\'s administrator reaches the policy designer and the audit trail', async () => {
  const server = startDemo({ binary: process.env.KAV_EXAMPLE_INSTALLED });
  try {
    const page = await browser.newPage();
    await page.goto(await server.url);
    await page.fill('#edUserName', 'admin');
    await page.fill('#edPassword', adminPassword);
    await page.click('#btSignIn');
    await waitForText(page, '#lbStatus', 'Signed in as admin.');
    await page.click('#btPolicies');
    await page.waitForSelector('#tvComponents');
    await page.click('#btCancel');
    await page.waitForSelector('#btAudit');
    await page.click('#btAudit');
    await page.waitForSelector('text=sign-in');
  } finally {
    server.stop();
  }
});

// The example's second sign-in step: turned on from its page, then asked for after the password.
test('the example asks a user with a second step for the code of the app', async () => {
  const server = startDemo({ binary: process.env.KAV_EXAMPLE_SUBDIR });
  try {
    const page = await browser.newPage();
    await page.goto(await server.url);
    await page.fill('#edUserName', 'admin');
    await page.fill('#edPassword', adminPassword);
    await page.click('#btSignIn');
    await waitForText(page, '#lbStatus', 'Signed in as admin.');
    await page.click('#btTwoFactor');
    await page.waitForSelector('#imgQrCode svg');
    const secret = (await page.textContent('#lbSecret')).replace(/^Key: /, '');
    await page.fill('#edCode', totp(secret));
    await page.click('#btConfirm');
    await page.waitForSelector('#lbRecoveryCode0:not(:empty)');
    await page.click('#btClose');
    await page.click('#btSignOut');
    await waitForText(page, '#lbStatus', 'Signed out.');

    await page.fill('#edUserName', 'admin');
    await page.fill('#edPassword', adminPassword);
    await page.click('#btSignIn');
    await waitForText(page, '#lbCode', 'Enter the 6-digit code from your authenticator app.');
    assert.equal(await page.isVisible('#btSecurity'), false);
    await page.fill('#edCode', totp(secret, 1));
    await page.click('#btVerify');
    await waitForText(page, '#lbStatus', 'Signed in as admin.');
    await page.click('#btSecurity');
    await page.waitForSelector('#tvUsers');
  } finally {
    server.stop();
  }
});
