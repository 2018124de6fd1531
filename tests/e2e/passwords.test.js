// Passwords people can trust, in a real browser: both password pages name the rule a refused
// password breaks and stay open, and a password the administrator marks temporary holds its user
// on the change-password page, whatever is posted, until a new one is chosen.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const h = require('./harness');

const shared = h.useBrowser();

const temporary = 'harbor-given-by-admin';
// The audit trail's entries, its newest included.
const entries = '(SELECT * FROM AuditTrail UNION ALL SELECT * FROM AuditPending)';
const chosen = 'sunflower-lantern-nine';

// Types a new password on the change-password page and presses OK.
async function changePassword(page, current, next) {
  await page.fill('#edCurrentPassword', current);
  await page.fill('#edNewPassword', next);
  await page.fill('#edConfirmPassword', next);
  await h.clickAndWait(page, '#btOK');
}

// Posts an event for `sender` from the page as it stands, as a script of the user's own could;
// resolves with the answer's status.
function postDirectly(page, sender, { formOffset = 0 } = {}) {
  return page.evaluate(async ({ sender, formOffset }) => {
    const data = document.getElementById('IW_Page').dataset;
    const body = new URLSearchParams({
      IW_Form: String(Number(data.iwForm) + formOffset), IW_Seq: data.iwSeq, IW_Token: data.iwToken,
      IW_Sender: sender, IW_Event: 'OnClick',
    });
    const answer = await fetch(location.pathname, { method: 'POST', body });
    return answer.status;
  }, { sender, formOffset });
}

test('the change-password page names the rule a new password breaks and changes nothing', async (t) => {
  const { server, page } = await h.startTest(t, shared.browser, { user: 'admin' });
  await h.clickAndWait(page, '#btChangePassword');
  await page.waitForSelector('#edConfirmPassword');
  for (const [next, message] of [
    ['short', 'Choose a longer password: at least 12 characters.'],
    ['password1234', 'This password is too common; choose another.'],
    ['my-admin-password', 'Choose a password without the user name or full name.'],
  ]) {
    await changePassword(page, h.adminPassword, next);
    await h.waitForText(page, '#lbMessage', message);
    assert.ok(await page.isVisible('#edConfirmPassword'), next);
  }
  const [entry] = h.queryDatabase(server.dbFile,
    `SELECT Action, After FROM ${entries} ORDER BY ID DESC LIMIT 1`);
  assert.equal(entry, 'password refused by the policy|contains the name');
});

test('the user editing page names the rule and keeps the page open', async (t) => {
  const { page } = await h.startTest(t, shared.browser, { user: 'admin' });
  await h.clickAndWait(page, '#btSecurity');
  await h.selectTreeItem(page, 'tvUsers', 'ben');
  await h.clickAndWait(page, '#btEditUser');
  await page.waitForSelector('#edVerify');
  for (const [password, message] of [
    ['a', 'Choose a longer password: at least 12 characters.'],
    ['password1234', 'This password is too common; choose another.'],
    ['sample-user-ben', 'Choose a password without the user name or full name.'],
  ]) {
    await page.fill('#edPassword', password);
    await page.fill('#edVerify', password);
    await h.clickAndWait(page, '#cbOK');
    await h.waitForText(page, '#lbMessage', message);
    assert.ok(await page.isVisible('#edVerify'), password);
  }
});

test('a temporary password holds its user on the change-password page until changed', async (t) => {
  const { server, url, page: admin } = await h.startTest(t, shared.browser, { user: 'admin' });
  await h.clickAndWait(admin, '#btSecurity');
  await h.selectTreeItem(admin, 'tvUsers', 'ann');
  await h.clickAndWait(admin, '#btEditUser');
  await admin.waitForSelector('#edVerify');
  await admin.fill('#edPassword', temporary);
  await admin.fill('#edVerify', temporary);
  await admin.check('#cbTemporaryPassword input');
  await h.clickAndWait(admin, '#cbOK');
  await admin.waitForSelector('#tvUsers');
  const flag = () => h.queryDatabase(server.dbFile,
    `SELECT MustChangePassword FROM Users WHERE UserName = 'ann'`)[0];
  assert.equal(flag(), '1');

  const ann = await h.newSession(t, shared.browser, url);
  await ann.fill('#edUserName', 'ann');
  await ann.fill('#edPassword', temporary);
  await h.clickAndWait(ann, '#btSignIn');
  await ann.waitForSelector('#edConfirmPassword');
  await h.waitForText(ann, '#lbMessage', 'Your password is temporary: choose a new one to go on.');
  assert.ok(!(await ann.isVisible('#btCancel')), 'no way out but a new password');

  // The home page's controls, posted directly, are refused and run nothing.
  for (const [sender, formOffset] of [['btSignOut', 0], ['btSecurity', 0], ['btSignOut', -1]]) {
    const status = await postDirectly(ann, sender, { formOffset });
    assert.ok(status >= 400 && status < 500, `${sender}: ${status}`);
  }
  await ann.reload();
  await ann.waitForSelector('#edConfirmPassword');
  assert.equal(flag(), '1');

  await changePassword(ann, temporary, temporary);
  await h.waitForText(ann, '#lbMessage', 'Choose a password other than your current one.');
  await changePassword(ann, temporary, chosen);
  await ann.waitForSelector('#btSignOut');
  assert.equal(flag(), '0');
  await ann.reload();
  await ann.waitForSelector('#btSignOut');
  const actions = h.queryDatabase(server.dbFile,
    `SELECT Action FROM ${entries} WHERE Object = 'ann' ORDER BY ID`);
  assert.ok(actions.includes('password changed'), actions.join(', '));
  const all = h.queryDatabase(server.dbFile, `SELECT * FROM ${entries}`).join('\n');
  assert.ok(!all.includes(temporary) && !all.includes(chosen), 'no password in the trail');
});
