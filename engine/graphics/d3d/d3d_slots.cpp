// The Direct3D half of the drawing-operation table.
#include "engine/graphics/d3d/d3d_renderer.h"
#include "engine/graphics/draw_op_table.h"

// Points the drawing operations at their G_D3D functions, then registers the whole set under
// kDrawOpHalfDirect3D; callers pick a half through DrawOps and call the entry, as the string
// drawer does to reach the DirectDraw half. InitDirect3D runs it before opening the Direct3D
// object, so the entries are in place even when the start then fails. The functions must therefore
// cope with a missing object, as G_D3D_SetDrawTarget and G_D3D_DrawTileGraph do by testing for it
// first. The result is always 0, and InitDirect3D ignores it.
int InstallDirect3DSlots() {
  // An operation not assigned below keeps the entry that MakeEmptyDrawOpTable gave it.
  DrawOpTable t = MakeEmptyDrawOpTable();
  t.ResetGraphs = &G_D3D_ResetGraphs;
  t.CreateGraphStorage = &G_D3D_CreateGraphStorage;
  t.CreateSplitGraph = &G_D3D_CreateSplitGraph;
  t.DeriveGraph = &G_D3D_DeriveGraph;
  t.DeleteGraphHandle = &G_D3D_DeleteGraphHandle;
  t.TransferImageToGraph = &G_D3D_TransferImageToGraph;
  t.TransferImagePartToGraph = &G_D3D_TransferImagePartToGraph;
  t.TransferImageToSplitGraph = &G_D3D_TransferImageToSplitGraph;
  t.RestoreGraph = &G_D3D_RestoreGraph;
  t.RestoreAllGraphs = &G_D3D_RestoreAllGraphs;
  t.SetFilterMode = &G_D3D_SetFilterMode;
  t.SetBlendMode = &G_D3D_SetBlendMode;
  t.SetDrawClipRect = &G_D3D_SetDrawClipRect;
  t.DrawGraph = &G_D3D_DrawGraph;
  t.FillGraphSolid = &G_D3D_FillGraphSolid;
  t.LockGraph = &G_D3D_LockGraph;
  t.UnlockGraph = &G_D3D_UnlockGraph;
  t.SetDrawTarget = &G_D3D_SetDrawTarget;
  t.SetTransparentColor = &G_D3D_SetTransparentColor;
  t.SetGraphZBuffer = &G_D3D_SetGraphZBuffer;
  t.GetGraphPixelFormat = &G_D3D_GetGraphPixelFormat;
  t.ClearDrawTarget = &G_D3D_ClearDrawTarget;
  t.DrawFillBox = &G_D3D_DrawFillBox;
  t.DrawLine = &G_D3D_DrawLine;
  t.DrawRectOutline = &G_D3D_DrawRectOutline;
  t.DrawCircle = &G_D3D_DrawCircle;
  t.DrawOval = &G_D3D_DrawOval;
  t.DrawTriangleShape = &G_D3D_DrawTriangleShape;
  t.DestPixel = &G_D3D_DestPixel;
  t.DrawPixel = &G_D3D_DrawPixel;
  t.DrawLineList = &G_D3D_DrawLineList;
  t.DrawExtendGraph = &G_D3D_DrawExtendGraph;
  t.DrawRotaGraph = &G_D3D_DrawRotaGraph;
  t.DrawModiGraph = &G_D3D_DrawModiGraph;
  t.DrawModiGraphFloat = &G_D3D_DrawModiGraphFloat;
  t.GetDrawScreenGraph = &G_D3D_GetDrawScreenGraph;
  t.DrawTileMap = &G_D3D_DrawTileMap;
  t.DrawTileGraph = &G_D3D_DrawTileGraph;
  t.DrawPrimitive = &G_D3D_DrawPrimitive;
  t.DrawIndexedPrimitive = &G_D3D_DrawIndexedPrimitive;
  t.DrawScenePrimitive = &G_D3D_DrawScenePrimitive;
  t.DrawSceneIndexedPrimitive = &G_D3D_DrawSceneIndexedPrimitive;
  t.DrawFontString = &G_D3D_DrawFontString;
  t.SetScreenTarget = &G_D3D_SetScreenTarget;
  t.SetTransformWorld = &G_D3D_SetTransformWorld;
  t.SetTransformView = &G_D3D_SetTransformView;
  t.SetTransformProjection = &G_D3D_SetTransformProjection;
  t.SetLight = &G_D3D_SetLight;
  t.EnableLight = &G_D3D_EnableLight;
  t.SetMaterial = &G_D3D_SetMaterial;
  t.SetCullMode = &G_D3D_SetCullMode;
  t.SetAmbientColor = &G_D3D_SetAmbientColor;
  // Registered in one call after the last assignment, so no half-filled set is handed over.
  InstallDrawOpTable(kDrawOpHalfDirect3D, t);
  return 0;
}
