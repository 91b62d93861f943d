// The browser build's figures in headless Chromium (SwiftShader WebGL 2) at a
// 1280 x 720 canvas: bytes downloaded, time to the runtime, to the game loop
// and to the first frame, frames per second in the start menu and while
// driving with W held, and the wasm heap. Given two page folders (the previous
// build's and this one's) it alternates them run by run, so both see the same
// machine load, and prints each run and the range per build.
// Usage: node bench/web_bench.js <page folder> [<second page folder>] [--runs N] [--seconds S]
'use strict';
const path = require('path');
const { spawn } = require('child_process');
const { chromium } = require(path.join(__dirname, '../tests/web/node_modules/playwright-core'));

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  if (at < 0) return fallback;
  const value = Number(args[at + 1]);
  args.splice(at, 2);
  return value;
};
const runs = option('--runs', 3);
const seconds = option('--seconds', 6);
const pages = args;
if (pages.length < 1 || pages.length > 2) {
  console.error('usage: node bench/web_bench.js <page folder> [<second page folder>] [--runs N] [--seconds S]');
  process.exit(2);
}

function serve(folder) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', folder, '0'],
                         { stdio: ['ignore', 'pipe', 'ignore'] });
    let seen = '';
    server.stdout.on('data', (chunk) => {
      seen += chunk;
      const match = /port (\d+)/.exec(seen);
      if (match) resolve({ server, port: Number(match[1]) });
    });
    server.on('exit', (code) => reject(new Error(`http.server exited with ${code}`)));
  });
}

const fps = async (page) => Number((/FPS: (\d+)/.exec(await page.title()) || [])[1]);

// One run: load, wait for the game's title statistics, sample the start menu,
// start a game, sample while driving.
async function measure(browser, port) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  let bytes = 0;
  page.on('response', (response) => { bytes += Number(response.headers()['content-length'] || 0); });
  await page.goto(`http://127.0.0.1:${port}/`);
  await page.waitForFunction(() => /FPS: \d+/.test(document.title), null, { timeout: 120000 });
  const marks = await page.evaluate(() =>
    ['cogmire-runtime-ready', 'cogmire-loop-start'].map((name) => {
      const mark = performance.getEntriesByName(name)[0];
      return mark ? mark.startTime / 1000 : NaN;
    }));
  const menu = [];
  for (let i = 0; i < 3; ++i) {
    await page.waitForTimeout(1000);
    menu.push(await fps(page));
  }
  await page.keyboard.press('Enter');
  await page.waitForTimeout(1500);
  await page.keyboard.down('KeyW');
  const driving = [];
  for (let i = 0; i < seconds; ++i) {
    await page.waitForTimeout(1000);
    driving.push(await fps(page));
  }
  await page.keyboard.up('KeyW');
  const heap = await page.evaluate(() => (window.Module && Module.HEAP8 ? Module.HEAP8.length : 0));
  await page.close();
  return { bytes, ready: marks[0], loop: marks[1], menu, driving, heap };
}

const range = (values) => `${Math.min(...values)}–${Math.max(...values)}`;

async function main() {
  const servers = [];
  for (const folder of pages) servers.push(await serve(folder));
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox'],
  });
  const results = pages.map(() => []);
  try {
    for (let run = 0; run < runs; ++run) {
      for (let i = 0; i < pages.length; ++i) {
        const r = await measure(browser, servers[i].port);
        results[i].push(r);
        console.log(`${pages[i]} run ${run + 1}: ${(r.bytes / 1048576).toFixed(2)} MiB, runtime ${r.ready.toFixed(2)} s, ` +
                    `loop ${r.loop.toFixed(2)} s, menu fps ${r.menu.join(' ')}, driving fps ${r.driving.join(' ')}, ` +
                    `heap ${(r.heap / 1048576).toFixed(0)} MiB`);
      }
    }
  } finally {
    await browser.close();
    for (const { server } of servers) server.kill();
  }
  for (let i = 0; i < pages.length; ++i) {
    const all = results[i];
    console.log(`${pages[i]}: loop start ${range(all.map((r) => r.loop.toFixed(2)))} s, ` +
                `menu fps ${range(all.flatMap((r) => r.menu))}, driving fps ${range(all.flatMap((r) => r.driving))}`);
  }
}

main().catch((error) => {
  console.error(`FAILED: ${error.message}`);
  process.exit(1);
});
