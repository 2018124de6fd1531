// Events posted from another site's page are refused before they run, over plain HTTP as a
// forged form would send them; the same post from the page's own origin signs in.
'use strict';

const assert = require('node:assert/strict');
const http = require('node:http');
const { test } = require('node:test');
const { adminPassword, startDemo } = require('./harness');

const attribute = (html, name) => new RegExp(`${name}="([^"]*)"`).exec(html)?.[1];

function exchange(url, { method = 'GET', headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const request = http.request(url, { method, headers }, (response) => {
      let text = '';
      response.setEncoding('utf8');
      response.on('data', (chunk) => { text += chunk; });
      response.on('end', () => resolve({ status: response.statusCode, text, headers: response.headers }));
    });
    request.on('error', reject);
    request.end(body);
  });
}

test('a sign-in posted from another origin is refused with 403 and signs nobody in', async (t) => {
  const server = startDemo();
  t.after(() => server.stop());
  const url = await server.url;
  const page = await exchange(url);
  const cookie = /IW_SessionID=[0-9a-f]+/.exec(String(page.headers['set-cookie']))[0];
  const body = new URLSearchParams({
    IW_Form: attribute(page.text, 'data-iw-form'), IW_Seq: attribute(page.text, 'data-iw-seq'),
    IW_Token: attribute(page.text, 'data-iw-token'), IW_Sender: 'btSignIn', IW_Event: 'OnClick',
    edUserName: 'admin', edPassword: adminPassword,
  }).toString();
  const post = (extra) => exchange(url, {
    method: 'POST', body,
    headers: { cookie, 'content-type': 'application/x-www-form-urlencoded', ...extra },
  });
  const own = new URL(url).origin;
  for (const headers of [{ origin: 'http://evil.example' }, { referer: 'http://evil.example/form' },
    { origin: own.replace('http:', 'https:') }]) {
    const refused = await post(headers);
    assert.equal(refused.status, 403, JSON.stringify(headers));
  }
  const signedIn = await post({ origin: own });
  assert.equal(signedIn.status, 200);
  assert.match(signedIn.text, /btSignOut/);
});
