// The page's one query cache, created when the page loads.
import { make_query_client } from "./query";

export const query_client = make_query_client();
