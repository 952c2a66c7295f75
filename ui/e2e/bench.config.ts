// Page benchmarks against `zuvo --serve` (never run by CI): `npx vitest run --config e2e/bench.config.ts`
// with ZUVO_BINARY set. Each prints its figures; see bench/README.md.
import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["e2e/bench/**/*.bench.ts"],
    environment: "node",
    testTimeout: 3_600_000,
    hookTimeout: 1_800_000,
    fileParallelism: false,
  },
});
