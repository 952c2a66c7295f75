// Unit tests of the page (formatters, parsers, error rules, flows) in a simulated DOM.
import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["src/**/*.test.{ts,tsx}"],
    environment: "jsdom",
    setupFiles: ["src/test/setup.ts"],
    // A first run through the whole page takes a few seconds when the machine is busy.
    testTimeout: 20_000,
    passWithNoTests: true,
  },
});
