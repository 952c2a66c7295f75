// Whether the page can draw a chosen image file: a file may carry an image's name and signature and
// still not be an image the web view decodes.

/** Resolves true when the image at this address (a data URL) decodes, false otherwise. */
export function image_decodes(url: string): Promise<boolean> {
  const image = new Image();
  image.src = url;
  if (typeof image.decode === "function") return image.decode().then(() => true, () => false);
  return new Promise((resolve) => {
    image.onload = () => resolve(true);
    image.onerror = () => resolve(false);
  });
}
