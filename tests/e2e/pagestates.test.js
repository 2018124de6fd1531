// The states of the demo beyond its main pages, for keyboard and screen-reader users and at a
// phone's width: editing pages, unfolded trees, refusals, the audit trail, a restricted user, an
// ended session; and every page scrolls at 360 px instead of cutting content off.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const h = require('./harness');
const { expectClean, show } = require('./pagecheck');

const shared = h.useBrowser();

test('the editing pages, unfolded trees and refusals of the security page pass axe and nothing overflows', async (t) => {
  const { url, page } = await h.startTest(t, shared.browser, { user: 'admin' });
  await show(page, '#btSecurity', '#tvUsers');
  await h.selectTreeItem(page, 'tvUsers', 'admin');
  page.once('dialog', (d) => d.accept());
  await page.click('#btRemove');
  await h.waitForText(page, '#IW_Error', 'You cannot remove your own account. Nothing was changed.');
  await expectClean(page, 'a refused removal');

  await h.selectTreeItem(page, 'tvUsers', 'ben');
  await show(page, '#btEditUser', '#edVerify');
  await expectClean(page, 'editing ben');
  await page.fill('#edPassword', 'walnut-comet-ladder');
  await page.fill('#edVerify', 'birch-quasar-meadow');
  await page.click('#cbOK');
  await page.locator('#lbMessage:not(:empty), #IW_Error').first().waitFor();
  await expectClean(page, 'editing ben with passwords that differ');
  await page.fill('#edPassword', 'walnut-comet-ladder');
  await page.fill('#edVerify', 'walnut-comet-ladder');
  await show(page, '#cbOK', '#tvUsers');

  await show(page, '#btAddUser', '#edVerify');
  await page.fill('#edUserName', 'ann');
  await page.click('#cbOK');
  await h.waitForText(page, '#IW_Error', 'A user named ann already exists.');
  await expectClean(page, 'a refused duplicate name');
  await show(page, '#btCancel', '#tvUsers');

  await show(page, '#IWTabControl1Page1-tab', '#tvGroups');
  await h.unfoldTreeItem(page, 'tvGroups', 'Sales');
  await expectClean(page, 'the groups tree unfolded');
  await h.selectTreeItem(page, 'tvGroups', 'Sales');
  await show(page, '#btEditGroup', '#edGroupName');
  await expectClean(page, 'editing Sales');
  await show(page, '#btCancel', '#tvGroups');
  await show(page, '#IWTabControl1Page2-tab', '#tvGroupMembers');
  await h.unfoldTreeItem(page, 'tvGroupMembers', 'Sales');
  await expectClean(page, 'the membership tree unfolded');
  await show(page, '#btCloseMembers', '#btSignOut');

  // The restricted user's home page, with the policies applied.
  const restricted = await h.newSession(t, shared.browser, url, 'ben', 'walnut-comet-ladder');
  await expectClean(restricted, "a restricted user's home page");
  await restricted.click('#btSignOut');
  await restricted.waitForSelector('.iw-ended');
  await expectClean(restricted, 'a signed-out session');
});

test('the audit trail and the unfolded designer pass axe and nothing overflows', async (t) => {
  const { page } = await h.startTest(t, shared.browser, { user: 'admin' });
  await show(page, '#btAudit', '#cbAction');
  await expectClean(page, 'the audit trail');
  await page.getByLabel('From').fill('yesterday');
  await page.click('#btApply');
  await h.waitForText(page, '#lbMessage', 'Write dates as YYYY-MM-DD: yesterday');
  await expectClean(page, 'the audit trail refusing a date');
  await show(page, '#btClose', '#btSignOut');

  await show(page, '#btPolicies', '#tvPolicies');
  await h.unfoldTreeItem(page, 'tvPolicies', 'Edit orders');
  await h.unfoldTreeItem(page, 'tvComponents', 'TIWEdit');
  await expectClean(page, 'the designer with its trees unfolded');
});

// At a phone's width every page scrolls to what lies beyond the window: nothing is cut off, and
// a control at the far edge can be brought into view.
test('at 360 px every page scrolls to show all of its content', async (t) => {
  const context = await shared.browser.newContext({ viewport: { width: 360, height: 640 } });
  t.after(() => context.close());
  const server = h.startDemo();
  t.after(() => server.stop());
  const page = await context.newPage();
  await page.goto(await server.url);
  // The window lets a person scroll (a script could scroll a window that hides its overflow),
  // no box cuts off a control inside it, and scrolled to the far corner every control lies
  // inside the window.
  const cutOff = (state) => page.evaluate((name) => {
    const doc = document.scrollingElement;
    const hides = (e) => /hidden|clip/.test(getComputedStyle(e).overflowX + getComputedStyle(e).overflowY);
    const problems = [document.documentElement, document.body].filter(hides).map((e) => `${name}: ${e.localName} does not scroll`);
    const controls = [...document.querySelectorAll('.iw-form [id]')]
      .filter((e) => e.checkVisibility() && !e.matches('[data-iw-tree] *'));  // a tree scrolls its items
    for (const control of controls) {
      const box = control.getBoundingClientRect();
      for (let up = control.parentElement; up && up !== document.body; up = up.parentElement) {
        const frame = up.getBoundingClientRect();
        if (hides(up) && (box.right > frame.right + 0.5 || box.bottom > frame.bottom + 0.5)) {
          problems.push(`${name}: ${control.id} is cut off by ${up.id || up.className}`);
        }
      }
    }
    window.scrollTo(doc.scrollWidth, doc.scrollHeight);
    for (const control of controls) {
      const box = control.getBoundingClientRect();
      if (box.right > doc.clientWidth + 0.5 || box.bottom > doc.clientHeight + 0.5) problems.push(`${name}: ${control.id} lies beyond the window`);
    }
    window.scrollTo(0, 0);
    return problems;
  }, state);
  const problems = [...await cutOff('the sign-in page')];
  await h.signIn(page, 'admin', h.adminPassword);
  problems.push(...await cutOff('the home page'));
  for (const [open, shown, back] of [['#btSecurity', '#tvUsers', '#btClose'], ['#btChangePassword', '#edConfirmPassword', '#btCancel'],
    ['#btPolicies', '#tvPolicies', '#btCancel'], ['#btAudit', '#cbAction', '#btClose']]) {
    await show(page, open, shown);
    problems.push(...await cutOff(open));
    await page.locator(back).evaluate((b) => b.click());
    await page.waitForSelector('#btSignOut');
  }
  assert.deepEqual(problems, []);
});
