// The page's route tree over the URL fragment, one route per row of the screens table. Routes are not
// guarded: the rail shows only what the user's permissions open, while screens and native commands
// apply the permissions themselves.
import { useState } from "react";
import { useQueryClient, type QueryClient } from "@tanstack/react-query";
import {
  createHashHistory, createRootRouteWithContext, createRoute, createRouter, redirect, RouterProvider, type AnyRoute,
} from "@tanstack/react-router";
import { useBackend, type NativeBackend } from "../lib/backend";
import { AppShell } from "./AppShell";
import { NOT_FOUND_TITLE, NotFoundPage } from "./NotFoundPage";
import { SCREENS, type Screen } from "./screens";

/** What every route may use: the page's query cache and command client. */
export interface RouteContext {
  client: QueryClient;
  backend: NativeBackend;
}

const root = createRootRouteWithContext<RouteContext>()({
  component: AppShell,
  notFoundComponent: () => <NotFoundPage title={NOT_FOUND_TITLE} />,
});

/** The route of one row of the screens table. */
function screen_route(screen: Screen): AnyRoute {
  return createRoute({
    getParentRoute: () => root,
    path: screen.path,
    component: screen.component,
    ...(screen.validateSearch ? { validateSearch: screen.validateSearch } : {}),
    // The screen's lists are asked for as the route opens, so that its chunk and its first commands
    // are on their way together; the route waits for them only where the screen's `prefetch` says so.
    ...(screen.prefetch
      ? {
          loader: ({ context, params, preload }: { context: RouteContext; params: Record<string, string>; preload: boolean }) =>
            screen.prefetch?.({ client: context.client, backend: context.backend, params, preload }),
        }
      : {}),
  });
}

// The first-run wizard belongs to the start-up gate, which shows it while the centre needs setup;
// behind the gate the centre is set up, and the wizard must never overwrite a stored centre.
const setup = createRoute({
  getParentRoute: () => root,
  path: "/setup",
  beforeLoad: () => {
    throw redirect({ to: "/", replace: true });
  },
});

export const route_tree = root.addChildren([...SCREENS.map(screen_route), setup]);

export function make_router(context: RouteContext) {
  // A rail link pointed at loads its screen's chunk ahead of the click.
  return createRouter({ routeTree: route_tree, history: createHashHistory(), caseSensitive: false, defaultPreload: "intent", context });
}

declare module "@tanstack/react-router" {
  interface Register {
    router: ReturnType<typeof make_router>;
  }
}

/** The router, made each time the gate lets a user through; it starts from the address fragment. */
export function AppRouter() {
  const client = useQueryClient();
  const backend = useBackend();
  const [router] = useState(() => make_router({ client, backend }));
  return <RouterProvider router={router} />;
}
