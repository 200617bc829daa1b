// Headless Chromium from the system's package, as the end-to-end suites drive it. Playwright gives
// each launch a fresh profile folder of its own; the flags keep Chromium off the network.

import { chromium } from 'playwright-core';

export async function lancerChromium() {
  return chromium.launch({
    executablePath: process.env.TAVRIN_CHROMIUM ?? '/usr/bin/chromium',
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync',
    ],
  });
}
