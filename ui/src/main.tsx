// Mounts the page into #root: one command client and one query cache for the page's whole life,
// inside the holders of `Page`.
import "@fontsource-variable/cairo/wght.css";
import "react-day-picker/style.css";
import "./styles/foundation.css";
import "./styles/widgets.css";
import "./styles/shell.css";
import "./styles/gate.css";
import "./styles/identity.css";
import "./styles/search.css";
import "./styles/home.css";
import "./styles/students.css";
import "./styles/desk.css";
import "./styles/enroll.css";
import "./styles/catalog.css";
import "./styles/schedule.css";
import "./styles/finance.css";
import "./styles/reports.css";
import "./styles/settings.css";
import "./styles/instructors.css";
import "./styles/print.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { Page } from "./app/Page";
import { NativeBackend } from "./lib/backend";
import { query_client } from "./lib/query_client";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Page backend={new NativeBackend()} client={query_client} />
  </StrictMode>,
);
