// Browser tests: Playwright driving Debian's Chromium against `zuvo --serve --port 0` on a fresh
// data folder. Run with `npm run e2e` (ZUVO_BINARY names the program; default ../build/zuvo).
import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["e2e/**/*.e2e.ts"],
    environment: "node",
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
    passWithNoTests: true,
  },
});
