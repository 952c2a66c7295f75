// Mounts the page into #root.
import "@fontsource-variable/cairo/wght.css";
import { createRoot } from "react-dom/client";

function StartView() {
  return (
    <main style={{ fontFamily: "'Cairo Variable', sans-serif", padding: "2rem" }}>
      <h1>زُوفُو</h1>
    </main>
  );
}

createRoot(document.getElementById("root")!).render(<StartView />);
