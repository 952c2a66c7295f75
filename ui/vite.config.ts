// The page build: one module script, one style sheet and the Cairo font files, under the exact
// names the program embeds and the HTML shell refers to.
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// Fixed names of the style sheet and fonts; the script keeps the build's own 8-character suffix.
const FIXED_ASSET_NAMES: Record<string, string> = {
  "index.css": "assets/index-DSJgdAKT.css",
  "style.css": "assets/index-DSJgdAKT.css",
  "cairo-arabic-wght-normal.woff2": "assets/cairo-arabic-wght-normal-CJWMIGCx.woff2",
  "cairo-latin-ext-wght-normal.woff2": "assets/cairo-latin-ext-wght-normal-at8nfxId.woff2",
  "cairo-latin-wght-normal.woff2": "assets/cairo-latin-wght-normal-PfPtmrPZ.woff2",
};

export default defineConfig({
  plugins: [react()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    // A screen's chunk and the chunks it shares with others are fetched together (no polyfill: the
    // page's engines all know module preloading, and the content policy forbids its inline script).
    modulePreload: { polyfill: false },
    rollupOptions: {
      output: {
        entryFileNames: "assets/index-[hash:8].js",
        // The administration screens' chunks, named after their module (never "index").
        chunkFileNames: "assets/[name]-[hash:8].js",
        assetFileNames: (asset) => {
          const name = asset.names?.[0] ?? "";
          return FIXED_ASSET_NAMES[name] ?? "assets/[name]-[hash:8][extname]";
        },
      },
    },
  },
  server: { port: 5181, strictPort: true },
});
