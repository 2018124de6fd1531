// The cluster of deploy/local-cluster.sh with 1, 2 and 3 demo servers, measured through HAProxy
// over https on loopback: sign-ins per second and clicks per second at the highest number of
// clients whose p99 stays within 200 ms. Each level runs for a bounded time; the servers, the
// proxy and PostgreSQL share this machine's cores, so the ratio shows what a second and third
// server add here, not on machines of their own. The clients run on worker threads, each from a
// loopback address of its own (so each has its own per-address caps behind the proxy) and
// signed in as a user of its own (so no two sign-ins wait for the same row).
//   node bench/cluster/cluster_bench.js   (KAV_DEMO: the demo binary, by default the Release
//   tree's; KAV_BENCH_SERVERS="1 2 3"; KAV_BENCH_SECONDS per level, 3 by default)
'use strict';

const { execFileSync } = require('node:child_process');
const { Worker, isMainThread, parentPort, workerData } = require('node:worker_threads');
const https = require('node:https');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');

const root = path.join(__dirname, '..', '..');
const script = path.join(root, 'deploy', 'local-cluster.sh');
const demo = process.env.KAV_DEMO || path.join(root, 'build-bench', 'demo', 'kav-demo');
const serverCounts = (process.env.KAV_BENCH_SERVERS || '1 2 3').split(/\s+/).map(Number);
const seconds = Number(process.env.KAV_BENCH_SECONDS || 3);
const clientLevels = [1, 2, 4, 8, 16, 32, 64, 128, 256];
const workerThreads = 4;
const p99Limit = 200;
const password = 'bench administrator';
const dir = path.join(os.tmpdir(), `kav-cluster-bench-${process.pid}`);

function cluster(command, ...args) {
  return execFileSync('bash', [script, command, '--dir', dir, ...args], {
    encoding: 'utf8',
    env: { ...process.env, KAV_ADMIN_PASSWORD: password },
  });
}
if (isMainThread) {
  process.once('exit', () => {
    try {
      cluster('stop');
    } catch {}
  });
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// A browser's session through the proxy: its cookies and what the shown page needs to post.
class Session {
  constructor(port, client) {
    this.port = port;
    this.localAddress = `127.1.${Math.floor(client / 250)}.${1 + (client % 250)}`;
    this.agent = new https.Agent({ keepAlive: true, maxSockets: 1, rejectUnauthorized: false });
    this.cookies = new Map();
    this.page = {};
  }

  request(method, body) {
    const headers = { Host: `localhost:${this.port}` };
    if (this.cookies.size) headers.Cookie = [...this.cookies].map(([n, v]) => `${n}=${v}`).join('; ');
    if (body !== undefined) {
      headers['Content-Type'] = 'application/x-www-form-urlencoded';
      headers['Content-Length'] = Buffer.byteLength(body);
    }
    return new Promise((resolve, reject) => {
      const req = https.request({ host: '127.0.0.1', port: this.port, method, path: '/', headers,
        agent: this.agent, localAddress: this.localAddress }, (res) => {
        for (const line of res.headers['set-cookie'] ?? []) {
          const [pair] = line.split(';');
          const at = pair.indexOf('=');
          this.cookies.set(pair.slice(0, at), pair.slice(at + 1));
        }
        let text = '';
        res.setEncoding('utf8');
        res.on('data', (chunk) => { text += chunk; });
        res.on('end', () => (res.statusCode === 200 ? resolve(text)
          : reject(new Error(`${method} answered ${res.statusCode}: ${text}`))));
      });
      req.once('error', reject);
      req.end(body);
    });
  }

  take(html) {
    const attr = (name) => new RegExp(`${name}="([^"]*)"`).exec(html)?.[1];
    this.page = { form: attr('data-iw-form'), seq: attr('data-iw-seq'), token: attr('data-iw-token') };
  }

  async load() {
    this.take(await this.request('GET'));
  }

  // Posts an event and returns the milliseconds its answer took.
  async post(sender, values = {}) {
    const fields = { IW_Form: this.page.form, IW_Seq: this.page.seq, IW_Token: this.page.token,
      IW_Sender: sender, IW_Event: 'OnClick', ...values };
    const started = process.hrtime.bigint();
    const answer = JSON.parse(await this.request('POST', new URLSearchParams(fields).toString()));
    const taken = Number(process.hrtime.bigint() - started) / 1e6;
    if (answer.error) throw new Error(`the page shows an error: ${answer.error}`);
    if (answer.page) this.take(answer.page);
    else this.page.seq = String(answer.seq);
    return taken;
  }

  close() {
    this.agent.destroy();
  }
}

function userOf(client) {
  return `bench${String(client).padStart(3, '0')}`;
}

async function signIn(session, client) {
  await session.load();
  return session.post('btSignIn', { edUserName: userOf(client), edPassword: password });
}

// Ends the session, so that none stays to fill the servers' session caps.
async function signOut(session) {
  await session.post('btSignOut');
  session.close();
}

const until = (time) => new Promise((resolve) => setTimeout(resolve, Math.max(0, time - Date.now())));

// In a worker: the clients numbered `first` on, each looping over its operation from `start` to
// `deadline`; posts back every latency in ms.
async function runClients({ port, kind, first, count, start, deadline }) {
  const latencies = [];
  await Promise.all(Array.from({ length: count }, async (_, i) => {
    const client = first + i;
    if (kind === 'sign-ins') {
      await until(start);
      // Each sign-in in a new session, signed out after, so that no session stays.
      while (Date.now() < deadline) {
        const session = new Session(port, client);
        latencies.push(await signIn(session, client));
        await signOut(session);
      }
    } else {
      const session = new Session(port, client);
      await signIn(session, client);
      await until(start);
      while (Date.now() < deadline) latencies.push(await session.post('btRefresh'));
      await signOut(session);
    }
  }));
  return latencies;
}

// `clients` clients spread over the worker threads, for the level's time.
async function level(port, kind, clients) {
  const threads = Math.min(workerThreads, clients);
  // Two seconds to start the workers and sign the clicking clients in, then the level's time.
  const start = Date.now() + 2000;
  const deadline = start + seconds * 1000;
  const parts = await Promise.all(Array.from({ length: threads }, (_, t) => {
    const first = Math.floor((t * clients) / threads);
    const count = Math.floor(((t + 1) * clients) / threads) - first;
    return new Promise((resolve, reject) => {
      const worker = new Worker(__filename, { workerData: { port, kind, first, count, start, deadline } });
      worker.once('message', resolve);
      worker.once('error', reject);
    });
  }));
  const latencies = parts.flat().sort((a, b) => a - b);
  const p99 = latencies[Math.min(latencies.length - 1, Math.floor(latencies.length * 0.99))];
  return { clients, perSecond: latencies.length / seconds, p99 };
}

// The most operations per second among the levels whose p99 is within the limit.
async function best(port, kind) {
  let found = null;
  for (const clients of clientLevels) {
    const result = await level(port, kind, clients);
    console.log(`  ${kind}: ${clients} clients, ${result.perSecond.toFixed(0)}/s, p99 ${result.p99.toFixed(1)} ms`);
    if (result.p99 > p99Limit) break;
    if (!found || result.perSecond > found.perSecond) found = result;
  }
  return found;
}

// A user per client, with the administrator's password (the hash carries its own salt).
function addBenchUsers() {
  const values = clientLevels.at(-1);
  execFileSync('psql', ['-h', path.join(dir, 'pg'), '-U', 'postgres', '-d', 'kav', '-XAtq', '-c',
    `INSERT INTO "Users" ("UserName", "Password", "Enabled")
     SELECT 'bench' || lpad(i::text, 3, '0'), "Password", true
     FROM "Users", generate_series(0, ${values - 1}) AS i WHERE "UserName" = 'admin'`]);
}

async function measure(servers) {
  const port = await freePort();
  cluster('start', '--port', String(port), '--servers', String(servers), '--demo', demo,
    '--sessions', String(clientLevels.at(-1) + 20));
  try {
    addBenchUsers();
    return { servers, signIns: await best(port, 'sign-ins'), clicks: await best(port, 'clicks') };
  } finally {
    cluster('stop');
  }
}

async function main() {
  const results = [];
  for (const servers of serverCounts) {
    console.log(`${servers} server(s):`);
    results.push(await measure(servers));
  }
  const base = results[0];
  console.log('\nservers  sign-ins/s (clients)  clicks/s (clients)  at p99 <= 200 ms');
  for (const r of results) {
    const cell = (x, b) => (x ? `${x.perSecond.toFixed(0)} (${x.clients}) x${(x.perSecond / b.perSecond).toFixed(2)}` : 'none');
    console.log(`${String(r.servers).padEnd(8)} ${cell(r.signIns, base.signIns).padEnd(22)} ${cell(r.clicks, base.clicks)}`);
  }
}

if (isMainThread) {
  main().catch((e) => {
    console.error(e);
    process.exit(1);
  });
} else {
  runClients(workerData).then((latencies) => parentPort.postMessage(latencies));
}
