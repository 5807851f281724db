-- Helpers of the list view scripts (not a test file): UI objects under a canvas of our own.
local M = {}

-- A canvas covering the screen with a raycaster, so injected pointer input reaches its children.
function M.canvas(name)
  local go = GameObject(name)
  go:AddComponent(Canvas).sortingOrder = 20
  go:AddComponent(GraphicRaycaster)
  return go
end

-- A rectangle object of w x h under parent, centred, with an image when `image` is set.
function M.rect(name, parent, w, h, image)
  local go = GameObject(name)
  go:AddComponent(RectTransform)
  go.transform:SetParent(parent.transform, false)
  go.transform.sizeDelta = Vector2(w, h)
  if image then go:AddComponent(Image) end
  return go
end

-- A scroll view of w x h (vertical or horizontal) with a content object, no inertia, clamped.
function M.scrollView(name, parent, w, h, horizontal)
  local go = M.rect(name, parent, w, h, true)
  local content = M.rect("Content", go, w, h)
  content.transform.anchorMin = Vector2(0, 1)
  content.transform.anchorMax = Vector2(0, 1)
  content.transform.pivot = Vector2(0, 1)
  content.transform.anchoredPosition = Vector2(0, 0)
  local sr = go:AddComponent(ScrollRect)
  sr.content = content.transform
  sr.horizontal = horizontal and true or false
  sr.vertical = not horizontal
  sr.inertia = false
  sr.movementType = ScrollRect.MovementType.Clamped
  return go, sr, content
end

-- The values of a list of numbers as one text, for messages.
function M.text(list) return table.concat(list, " ") end

return M
