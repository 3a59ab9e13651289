// What the browser benchmarks share.

// The median of a list of numbers (the upper one of an even count).
export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// LIGHTHOUSE_GPU=1: the compositor on SwiftShader's GL too, as a phone composites
// on its GPU; without it chromium composites in software here and reads the
// WebGL canvas back (glReadPixels) at every frame.
export const compositorFlags = () =>
    process.env.LIGHTHOUSE_GPU ? ['--use-angle=swiftshader', '--ignore-gpu-blocklist', '--enable-gpu-compositing'] : [];
