# Front door. `make demo` runs the main job on its embedded defaults; `make test` runs the tests.
# Every target installs what is missing (scripts/install-deps.sh), configures and builds first.
JOBS ?= $(shell nproc)
DEMO_ARGS ?=

.PHONY: deps demo test test-asan test-tsan fuzz-smoke bench api-docs check-api-docs build-% clean

deps:
	@bash scripts/install-deps.sh

build-%: deps
	@cmake --preset $* >/dev/null
	@cmake --build --preset $* -j $(JOBS) $(if $(filter fuzz,$*),--target fuzz_all,)

demo: build-release
	@bash scripts/demo.sh $(DEMO_ARGS)

test: build-release
	@ctest --preset release

test-asan: build-asan
	@ctest --preset asan

# ThreadSanitizer covers the tests labelled `threads`; only those executables are built.
test-tsan: deps
	@cmake --preset tsan >/dev/null
	@targets=$$(ctest --test-dir build/tsan -N -L threads | sed -n 's/^ *Test *#[0-9]*: *//p'); \
	  cmake --build --preset tsan -j $(JOBS) --target $$targets
	@ctest --preset tsan

fuzz-smoke: build-fuzz
	@bash scripts/fuzz-smoke.sh build/fuzz 5

bench: build-release
	@bash scripts/bench.sh

# The script API: docs/api-reference.md (checked in; a test fails when it is stale) and the Lua
# language-server annotations in build/release/quorbel-api.lua (point workspace.library at it).
api-docs: build-release
	@build/release/bin/quorbel --api-annotations build/release/quorbel-api.lua --api-reference docs/api-reference.md

# CI's check that docs/api-reference.md is current (label `docs`, left out of the presets' suites
# so a binding change lands first and its reference is regenerated with `make api-docs`).
check-api-docs: build-release
	@ctest --test-dir build/release -L docs --output-on-failure

clean:
	rm -rf build
