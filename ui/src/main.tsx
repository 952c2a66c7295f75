// Mounts the page into #root: one command client and one query cache for the page's whole life,
// inside the holders of `Page`; or, in a served tab without the bridge key, the notice that says
// which address to open.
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
import { OpenPrintedAddress } from "./app/OpenPrintedAddress";
import { Page } from "./app/Page";
import { NativeBackend } from "./lib/backend";
import { bridge_has_key } from "./lib/bridge";
import { query_client } from "./lib/query_client";

// A served page opened without its key makes no call at all: it only says where to go.
createRoot(document.getElementById("root")!).render(
  <StrictMode>{bridge_has_key() ? <Page backend={new NativeBackend()} client={query_client} /> : <OpenPrintedAddress />}</StrictMode>,
);
