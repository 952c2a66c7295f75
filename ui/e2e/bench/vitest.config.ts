// The browser benchmark of the administration screens on the large-centre fixture; not run by the
// tests or CI (see bench/README.md): ZUVO_BENCH_DATA=<copy of the fixture's ProgramData> npx vitest
// run --config e2e/bench/vitest.config.ts
import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["e2e/bench/**/*.bench.ts"],
    environment: "node",
    testTimeout: 600_000,
    hookTimeout: 300_000,
    fileParallelism: false,
  },
});
