// A flood of sign-in attempts with huge names, over HTTP as a script would send them: each is
// refused, and the database barely grows (431 such attempts had added 416 MB).
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const http = require('node:http');
const { test } = require('node:test');
const { startDemo } = require('./harness');

const attribute = (html, name) => new RegExp(`${name}="([^"]*)"`).exec(html)?.[1];

function exchange(url, { method = 'GET', cookie, body } = {}) {
  return new Promise((resolve, reject) => {
    const headers = {};
    if (cookie) headers.cookie = `IW_SessionID=${cookie}`;
    if (body) headers['content-type'] = 'application/x-www-form-urlencoded';
    const request = http.request(url, { method, headers }, (response) => {
      let text = '';
      response.setEncoding('utf8');
      response.on('data', (chunk) => { text += chunk; });
      response.on('end', () => resolve({
        status: response.statusCode, text,
        cookie: /IW_SessionID=([0-9a-f]+)/.exec(String(response.headers['set-cookie'] ?? ''))?.[1],
      }));
    });
    request.on('error', reject);
    request.end(body);
  });
}

const databaseBytes = (file) =>
  Number(execFileSync('sqlite3', [file, 'PRAGMA page_count'])) *
  Number(execFileSync('sqlite3', [file, 'PRAGMA page_size']));

test('431 sign-in attempts with 900 KB names grow the database by at most 64 KB', async (t) => {
  const server = startDemo();
  t.after(() => server.stop());
  const url = await server.url;
  const page = await exchange(url);
  const cookie = page.cookie;
  const event = {
    IW_Form: attribute(page.text, 'data-iw-form'), IW_Seq: attribute(page.text, 'data-iw-seq'),
    IW_Token: attribute(page.text, 'data-iw-token'), IW_Sender: 'btSignIn', IW_Event: 'OnClick',
  };
  const before = databaseBytes(server.dbFile);
  const filler = 'n'.repeat(900 * 1024);
  for (let i = 0; i < 431; i++) {
    const body = new URLSearchParams({ ...event, edUserName: `${i}${filler}`, edPassword: 'a guess' });
    const answer = await exchange(url, { method: 'POST', cookie, body: body.toString() });
    assert.equal(answer.status, 200, answer.text.slice(0, 200));
    const json = JSON.parse(answer.text);
    assert.equal(json.error, '');
    event.IW_Seq = String(json.seq);
  }
  const grown = databaseBytes(server.dbFile) - before;
  assert.ok(grown <= 64 * 1024, `grew by ${grown} bytes`);
});
