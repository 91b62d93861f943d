// The browser build end to end: headless Chromium (software WebGL) loads the
// page from a local http.server and plays it by the keyboard, reading the
// canvas: start menu, Enter, driving with W held (the canvas changes, the title
// shows frame statistics, the engine sounds through Web Audio), Escape, pause
// menu, Quit. Any console error, failed request or page exception fails the
// run. Then, with WebGL off, the game's start-up failure must show as the
// page's message overlay.
// Usage: node e2e.js <page folder> <folder for screenshots>
'use strict';
const { chromium } = require('playwright-core');
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');

const [pageDir, shotDir] = process.argv.slice(2);
if (!pageDir || !shotDir) {
  console.error('usage: node e2e.js <page folder> <screenshot folder>');
  process.exit(2);
}
const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';

// Serves the page on a free port of 127.0.0.1; resolves to the server and its port.
function startServer() {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', pageDir, '0'],
                         { stdio: ['ignore', 'pipe', 'pipe'] });
    let seen = '';
    server.stdout.on('data', (chunk) => {
      seen += chunk;
      const match = /port (\d+)/.exec(seen);
      if (match) resolve({ server, port: Number(match[1]) });
    });
    server.on('exit', (code) => reject(new Error(`http.server exited with ${code}`)));
  });
}

// The menu draws its title at y 50 and its entries 50 pixels apart from y 100,
// the selected one in pink with a ">" at x 50, the others in white, at x 100.
const kRows = { first: 100, second: 150, third: 200 };
const kRowHeight = 40;

// Counts of pink and of white pixels in each entry row of the canvas image.
async function readMenu(page, png) {
  return page.evaluate(async ({ data, rows, height }) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + data;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const result = {};
    for (const [name, top] of Object.entries(rows)) {
      const pixels = context.getImageData(40, top, 360, height).data;
      let pink = 0, white = 0;
      for (let i = 0; i < pixels.length; i += 4) {
        const [r, g, b] = [pixels[i], pixels[i + 1], pixels[i + 2]];
        if (r > 230 && g > 165 && g < 215 && b > 175 && b < 225) ++pink;
        else if (r > 230 && g > 230 && b > 230) ++white;
      }
      result[name] = { pink, white };
    }
    return result;
  }, { data: png.toString('base64'), rows: kRows, height: kRowHeight });
}

// Which menu the canvas shows: 'start' (two entries), 'pause' (three), or null.
function menuShown(rows) {
  const text = (row) => row.pink + row.white > 40;
  if (rows.first.pink < 40 || !text(rows.second)) return null;
  return text(rows.third) ? 'pause' : 'start';
}

// The mean absolute difference per channel between two canvas images.
async function imageDifference(page, a, b) {
  return page.evaluate(async ({ a, b }) => {
    const load = async (data) => {
      const image = new Image();
      image.src = 'data:image/png;base64,' + data;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      return context.getImageData(0, 0, image.width, image.height).data;
    };
    const [x, y] = [await load(a), await load(b)];
    let sum = 0;
    for (let i = 0; i < x.length; ++i) sum += Math.abs(x[i] - y[i]);
    return sum / x.length;
  }, { a: a.toString('base64'), b: b.toString('base64') });
}

async function waitFor(what, seconds, probe) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`no ${what} within ${seconds} s`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

// The loudest sample SDL's Web Audio node writes over about a second, or
// NaN when the page has no audio output.
async function soundPeak(page) {
  return page.evaluate(async () => {
    const sdl = Module.SDL2 || (typeof SDL2 !== 'undefined' ? SDL2 : null);
    if (!sdl || !sdl.audio || !sdl.audioContext || sdl.audioContext.state !== 'running') return NaN;
    let peak = 0;
    for (let i = 0; i < 10; ++i) {
      await new Promise((r) => setTimeout(r, 100));
      const buffer = sdl.audio.currentOutputBuffer;
      if (buffer) for (const v of buffer.getChannelData(0)) peak = Math.max(peak, Math.abs(v));
    }
    return peak;
  });
}

// Without WebGL the device cannot be made: the page shows the game's message
// box and its reason as the overlay.
async function checkWithoutWebGl(port) {
  const browser = await chromium.launch({ executablePath: chromiumPath, args: ['--disable-webgl', '--no-sandbox'] });
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on('console', (message) => message.type() === 'error' && errors.push(message.text()));
    page.on('pageerror', (error) => errors.push(error.message));
    await page.goto(`http://127.0.0.1:${port}/`);
    const shown = await waitFor('message overlay without WebGL', 60, async () =>
      page.locator('#message').evaluate((box) => !box.hidden && box.textContent));
    // The message box's text, then the reason on its own line.
    const [text, reason = ''] = shown.split('\n');
    if (text !== 'D3D11CreateDevice Failed' || !reason.startsWith('WebGL 2 is not available'))
      throw new Error(`without WebGL the page says "${shown}"`);
    await page.waitForTimeout(500);
    const unexpected = errors.filter((line) => line !== text && line !== reason);
    if (unexpected.length) throw new Error(`without WebGL: ${unexpected.join('\n')}`);
  } finally {
    await browser.close();
  }
}

async function main() {
  fs.mkdirSync(shotDir, { recursive: true });
  const { server, port } = await startServer();
  const browser = await chromium.launch({
    executablePath: chromiumPath,
    // NOTE: the key presses are no user gesture to the autoplay policy.
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
  });
  const problems = [];
  let bytes = 0;
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    page.on('console', (message) => {
      if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
    });
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
    page.on('response', async (response) => {
      if (response.status() >= 400) problems.push(`HTTP ${response.status()}: ${response.url()}`);
      else bytes += Number(response.headers()['content-length'] || 0);
    });
    const canvas = page.locator('#canvas');
    const shot = () => canvas.screenshot();
    const failIfProblems = () => {
      if (problems.length) throw new Error(problems.join('\n'));
    };

    const started = Date.now();
    await page.goto(`http://127.0.0.1:${port}/`);
    const size = await canvas.evaluate((c) => [c.width, c.height]);
    let menu = await waitFor('start menu', 120, async () => {
      failIfProblems();
      const png = await shot();
      return menuShown(await readMenu(page, png)) === 'start' && png;
    });
    const firstMenuSeconds = (Date.now() - started) / 1000;
    const [readySeconds, loopSeconds, firstFrameSeconds] = await page.evaluate(() =>
      ['cogmire-runtime-ready', 'cogmire-loop-start', 'cogmire-first-frame'].map((name) => {
        const mark = performance.getEntriesByName(name)[0];
        return mark ? mark.startTime / 1000 : NaN;
      }));
    fs.writeFileSync(path.join(shotDir, 'web-start.png'), menu);
    // Two title updates with no screenshot in between: a capture waits for frames.
    await page.waitForTimeout(2500);
    const menuFps = (/FPS: (\d+)/.exec(await page.title()) || [])[1];

    // Enter starts the game: the menu goes, the world is played.
    await page.keyboard.press('Enter');
    await waitFor('game after Enter', 30, async () => menuShown(await readMenu(page, await shot())) === null);
    const beforeDriving = await shot();
    await page.keyboard.down('KeyW');
    const fpsValues = [];
    const title = await waitFor('frame statistics in the title', 30, async () => {
      const text = await page.title();
      // NOTE: document.title collapses the runs of spaces the game writes.
      return /^Cogmire Width: \d+ Height: \d+ FPS: \d+/.test(text) && text;
    });
    for (let i = 0; i < 4; ++i) {
      await page.waitForTimeout(1000);
      const match = /FPS: (\d+)/.exec(await page.title());
      if (match) fpsValues.push(Number(match[1]));
    }
    const enginePeak = await soundPeak(page);
    if (!(enginePeak > 0.01)) throw new Error(`no sound reaches Web Audio while driving (peak ${enginePeak})`);
    const driving = await shot();
    await page.keyboard.up('KeyW');
    fs.writeFileSync(path.join(shotDir, 'web-play.png'), driving);
    const difference = await imageDifference(page, beforeDriving, driving);
    if (difference < 2) throw new Error(`the canvas barely changed while driving (mean difference ${difference})`);

    // Escape opens the pause menu over the world.
    await page.keyboard.press('Escape');
    const paused = await waitFor('pause menu', 30, async () => {
      const png = await shot();
      return menuShown(await readMenu(page, png)) === 'pause' && png;
    });
    fs.writeFileSync(path.join(shotDir, 'web-pause.png'), paused);

    // Down twice to Quit (each press once the menu shows the last), Enter: the
    // program ends with status 0 and the page says so.
    for (const row of ['second', 'third']) {
      await page.keyboard.press('KeyS');
      await waitFor(`selection on the ${row} entry`, 30, async () => (await readMenu(page, await shot()))[row].pink > 40);
    }
    await page.keyboard.press('Enter');
    const ended = await waitFor('end of the program after Quit', 30, async () =>
      page.locator('#message').evaluate((box) => !box.hidden && box.textContent));
    if (ended !== 'The game has ended (status 0).') throw new Error(`after Quit the page says "${ended}"`);
    await page.waitForTimeout(500);  // an error thrown as the runtime ends arrives after the message
    failIfProblems();

    console.log(`canvas ${size[0]} x ${size[1]}; downloaded ${(bytes / 1048576).toFixed(2)} MiB; ` +
                `runtime ready after ${readySeconds.toFixed(2)} s, game loop after ${loopSeconds.toFixed(2)} s, ` +
                `first frame submitted after ${firstFrameSeconds.toFixed(2)} s, ` +
                `start menu read off the canvas after ` +
                `${firstMenuSeconds.toFixed(2)} s; ` +
                `sound peak while driving ${enginePeak.toFixed(2)}; FPS in the start menu ${menuFps}, while driving ${fpsValues.join(', ')}; title "${title}"; ` +
                `mean change while driving ${difference.toFixed(1)}`);
    await browser.close();
    await checkWithoutWebGl(port);
  } finally {
    await browser.close();
    server.kill();
  }
}

main().catch((error) => {
  console.error(`FAILED: ${error.message}`);
  process.exit(1);
});
